#include "about/url_opener.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>
#include <string>

namespace shapery {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using AppInfoPtr = std::unique_ptr<GAppInfo, ObjectUnref>;

int ClassicCodeFor(const GError* error)
{
    if (error == nullptr) {
        return kOpenFailedUnknown;
    }
    if (error->domain == G_SPAWN_ERROR) {
        return ClassicCodeForSpawnError(error->code);
    }
    if (error->domain == G_IO_ERROR) {
        return ClassicCodeForIoError(error->code);
    }
    if (error->domain == G_SHELL_ERROR) {
        return 27;  // the registered command line cannot be parsed
    }
    return kOpenFailedUnknown;
}

// The system "open": the default handler for the address's scheme.
int LaunchDefault(const char* address)
{
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(address, nullptr, &raw)) {
        return kOpenSucceeded;
    }
    const ErrorPtr error(raw);
    return ClassicCodeFor(error.get());
}

// The registered web-page opener, or kNoWebPageOpener when none is.
constexpr int kNoWebPageOpener = 0x7fffffff;

int LaunchWebPageOpener(const char* address)
{
    const AppInfoPtr app(g_app_info_get_default_for_type("text/html", FALSE));
    if (!app) {
        return kNoWebPageOpener;
    }

    // GIO fills the handler's field code from this list and starts it with
    // an argument vector: whatever the address holds, it arrives as one
    // argument, and the Exec line's own words stay literal.
    GList uris{};
    uris.data = const_cast<char*>(address);  // GIO only reads the list
    GError* raw = nullptr;
    if (g_app_info_launch_uris(app.get(), &uris, nullptr, &raw)) {
        return kOpenSucceeded;
    }
    const ErrorPtr error(raw);
    return ClassicCodeFor(error.get());
}

// Only absolute web addresses are opened: scheme http or https (in any
// case), "//" and a host. Anything else (nothing, an option for the
// handler, a script address, a path) is not a link this program offers.
// Returns 0 to go on, or the classic code for the refusal.
int RefusalCode(const std::string& address)
{
    const std::size_t colon = address.find(':');
    const std::string scheme =
        colon == std::string::npos ? std::string() : address.substr(0, colon);
    const bool bSchemeSyntax =
        !scheme.empty() && g_ascii_isalpha(scheme[0]) &&
        scheme.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") ==
            std::string::npos;
    if (!bSchemeSyntax) {
        return ClassicCodeForErrno(ENOENT);  // a name, a path or an option: no such file
    }
    const bool bWeb = g_ascii_strcasecmp(scheme.c_str(), "http") == 0 ||
                      g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
    if (!bWeb) {
        return 31;  // no application of ours for that kind of address
    }
    const std::size_t hostAt = colon + 3;
    if (address.compare(colon + 1, 2, "//") != 0 || hostAt >= address.size() ||
        std::string("/?#").find(address[hostAt]) != std::string::npos) {
        return ClassicCodeForErrno(ENOENT);  // no host: not an absolute address
    }
    return 0;
}

}  // namespace

int ClassicCodeForErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return 2;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return 5;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
        return 8;
    case ENOEXEC:
        return 11;
    default:
        return err > 0 ? -err : kOpenFailedUnknown;
    }
}

int ClassicCodeForSpawnError(int spawnError)
{
    switch (spawnError) {
    case G_SPAWN_ERROR_FORK:
        return ClassicCodeForErrno(EAGAIN);
    case G_SPAWN_ERROR_READ:
    case G_SPAWN_ERROR_IO:
        return ClassicCodeForErrno(EIO);
    case G_SPAWN_ERROR_CHDIR:
        return 3;  // the handler's working folder is missing: path not found
    case G_SPAWN_ERROR_ACCES:
        return ClassicCodeForErrno(EACCES);
    case G_SPAWN_ERROR_PERM:
        return ClassicCodeForErrno(EPERM);
    case G_SPAWN_ERROR_TOO_BIG:
        return ClassicCodeForErrno(E2BIG);
    case G_SPAWN_ERROR_NOEXEC:
        return ClassicCodeForErrno(ENOEXEC);
    case G_SPAWN_ERROR_NAMETOOLONG:
        return ClassicCodeForErrno(ENAMETOOLONG);
    case G_SPAWN_ERROR_NOENT:
        return ClassicCodeForErrno(ENOENT);
    case G_SPAWN_ERROR_NOMEM:
        return ClassicCodeForErrno(ENOMEM);
    case G_SPAWN_ERROR_NOTDIR:
        return ClassicCodeForErrno(ENOTDIR);
    case G_SPAWN_ERROR_LOOP:
        return ClassicCodeForErrno(ELOOP);
    case G_SPAWN_ERROR_TXTBUSY:
        return ClassicCodeForErrno(ETXTBSY);
    case G_SPAWN_ERROR_NFILE:
        return ClassicCodeForErrno(ENFILE);
    case G_SPAWN_ERROR_MFILE:
        return ClassicCodeForErrno(EMFILE);
    case G_SPAWN_ERROR_INVAL:
        return ClassicCodeForErrno(EINVAL);
    case G_SPAWN_ERROR_ISDIR:
        return ClassicCodeForErrno(EISDIR);
    case G_SPAWN_ERROR_LIBBAD:
        return ClassicCodeForErrno(ELIBBAD);
    default:
        return kOpenFailedUnknown;
    }
}

int ClassicCodeForIoError(int ioError)
{
    switch (ioError) {
    case G_IO_ERROR_NOT_SUPPORTED:
        return 31;  // GIO's answer when nothing handles the address
    case G_IO_ERROR_NOT_FOUND:
        return ClassicCodeForErrno(ENOENT);
    case G_IO_ERROR_NOT_DIRECTORY:
        return ClassicCodeForErrno(ENOTDIR);
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ClassicCodeForErrno(ELOOP);
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ClassicCodeForErrno(ENAMETOOLONG);
    case G_IO_ERROR_PERMISSION_DENIED:
        return ClassicCodeForErrno(EACCES);
    case G_IO_ERROR_TOO_MANY_OPEN_FILES:
        return ClassicCodeForErrno(EMFILE);
    default:
        return kOpenFailedUnknown;
    }
}

int OpenAddress(const std::string& address)
{
    // c_str() stops at an embedded zero, which would open a different
    // address than the one asked for.
    if (address.find('\0') != std::string::npos) {
        return ClassicCodeForErrno(EINVAL);
    }
    if (const int nRefusal = RefusalCode(address); nRefusal != 0) {
        return nRefusal;
    }

    const int shellResult = LaunchDefault(address.c_str());
    if (shellResult > 32) {
        return shellResult;
    }
    const int fallbackResult = LaunchWebPageOpener(address.c_str());
    if (fallbackResult == kNoWebPageOpener) {
        return shellResult;
    }
    return CombineOpenResults(shellResult, fallbackResult);
}

int CombineOpenResults(int first, int fallback)
{
    if (fallback > 32) {
        return fallback;
    }
    // A fallback that fails for a reason the classic table cannot name (a
    // handler wanting a terminal, say) would turn a plain "no application"
    // into "Unknown Error"; the first attempt's cause tells the user more.
    const bool bFallbackClassic = fallback >= 0;
    const bool bFirstClassic = first >= 0 && first <= 32;
    if (!bFallbackClassic && bFirstClassic) {
        return first;
    }
    return fallback;
}

}  // namespace shapery
