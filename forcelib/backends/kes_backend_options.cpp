/*
 * Turns the text given for a backend into its path and option settings, or into one refusal
 * message. When the caller saw a colon, the text up to the first comma is the device path. Each
 * later comma-separated item is NAME or NAME=N, checked against the backend's rule table. All
 * refusals go through Refusal, so every message has the same shape and lists what is allowed. The
 * parse fills a local result and writes to pOut only on success.
 */
#include "forcelib/backends/kes_backend_options.h"

#include <charconv>

#include "platform/printable_text.h"

namespace {

// Outside text is cut to this in messages.
constexpr std::size_t kMaxShown = 200;

// For example, nMin 1, nMax 100 and unit "ms" give "a whole number from 1 to 100 (ms)"; with an
// empty unit the parentheses are left out.
std::string Range(const KesOptionRule& rule)
{
    std::string out =
        "a whole number from " + std::to_string(rule.nMin) + " to " + std::to_string(rule.nMax);
    if (*rule.pszUnit != '\0') {
        out += std::string(" (") + rule.pszUnit + ")";
    }
    return out;
}

// "BACKEND: WHAT, value "V": WHY; allowed: ALLOWED", the one shape of a
// refusal; pValue null: no value was given.
std::string Refusal(const KesBackendRules& rules, const std::string& what,
                    const std::string_view* pValue, const std::string& why,
                    const std::string& allowed)
{
    // The quoted value is cut to kMaxShown, so a huge argument cannot flood the message.
    const std::string value =
        pValue != nullptr ? "value " + QuotedText(std::string(*pValue), kMaxShown) : "no value";
    return std::string(rules.pszBackend) + ": " + what + ", " + value + ": " + why +
           "; allowed: " + allowed;
}

std::string OptionWhat(std::string_view name)
{
    return "option " + QuotedText(std::string(name), kMaxShown);
}

// Digits only, within the rule's range.
bool ReadWholeNumber(std::string_view text, long* pOut)
{
    // Signs, spaces and empty text are refused here. That is why a negative number is reported as
    // "not a whole number" rather than "out of range".
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    long n = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // An overlong number still returns true, so it reaches the caller's range check, not the
    // whole-number refusal.
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) {
        n = -1;  // too many digits for a long: out of every range
    }
    *pOut = n;
    return true;
}

}  // namespace

// Compares the name with each setting's rule name in turn; returns null when that option was not
// given.
const KesOptionSetting* KesParsedArgument::Find(std::string_view name) const
{
    for (const KesOptionSetting& setting : settings) {
        if (name == setting.pRule->pszName) {
            return &setting;
        }
    }
    return nullptr;
}

// For example, a number rule "rate" (Hz, 1 to 1000) and a plain rule "raw" give "rate=N (Hz, 1 to
// 1000), raw". An empty unit gives "rate=N (1 to 1000)".
std::string KesAllowedOptions(const KesBackendRules& rules)
{
    std::string out;
    for (const KesOptionRule& rule : rules.options) {
        out += out.empty() ? "" : ", ";
        out += rule.pszName;
        if (rule.bNumber) {
            out += "=N (" + std::string(rule.pszUnit) + (*rule.pszUnit != '\0' ? ", " : "") +
                   std::to_string(rule.nMin) + " to " + std::to_string(rule.nMax) + ")";
        }
    }
    return out.empty() ? std::string("no options") : out;
}

// bColon tells whether a colon followed the backend name; strArgument is the text after it.
bool KesParseBackendArgument(const KesBackendRules& rules, std::string_view strArgument,
                             bool bColon, KesParsedArgument* pOut, std::string* pError)
{
    KesParsedArgument parsed;
    std::string_view rest = strArgument;
    if (bColon) {
        // With no comma, npos makes the whole remaining text the path.
        const std::size_t comma = rest.find(',');
        const std::string_view path = rest.substr(0, comma);
        const std::string backend = rules.pszBackend;
        if (!rules.bTakesPath) {
            *pError = Refusal(rules, "path", &path, "takes no path",
                              backend + " without a colon, then options after commas: " +
                                  KesAllowedOptions(rules));
            return false;
        }
        if (path.empty()) {
            *pError =
                Refusal(rules, "path", &path, "empty",
                        "a device path after the colon (" + backend + ":/dev/input/event5), or " +
                            backend + " without the colon for the first suitable device");
            return false;
        }
        parsed.strPath = std::string(path);
        // rest keeps its leading comma, because the loop below strips one before each item. For
        // example, "/dev/x,raw" gives path "/dev/x" and rest ",raw".
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);
    }
    if (!rest.empty() && rest.front() != ',') {
        // Only a caller that lost the colon gets here.
        *pError = Refusal(rules, "path", &rest, "no colon before it",
                          std::string(rules.pszBackend) + ":PATH");
        return false;
    }
    // Each pass takes one comma and the item after it. A trailing comma leaves an empty item,
    // which is refused below.
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the comma
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);

        const std::size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        std::string_view value;
        const std::string_view* pValue = nullptr;
        if (equals != std::string_view::npos) {
            value = item.substr(equals + 1);
            pValue = &value;
        }
        // An item such as "=5" is not empty: its name is empty, so it is refused as an unknown
        // option instead.
        if (item.empty()) {
            *pError = Refusal(rules, OptionWhat(name), pValue,
                              "empty (two commas together, "
                              "or a comma at the end)",
                              KesAllowedOptions(rules));
            return false;
        }
        const KesOptionRule* pRule = nullptr;
        // There is no break, so if the table repeats a name, the last matching rule is used.
        for (const KesOptionRule& rule : rules.options) {
            if (name == rule.pszName) {
                pRule = &rule;
            }
        }
        if (pRule == nullptr) {
            *pError = Refusal(rules, OptionWhat(name), pValue, "unknown option",
                              KesAllowedOptions(rules));
            return false;
        }
        const std::string rulesName = pRule->pszName;
        // Repeats are found by comparing with the settings already accepted in this argument.
        if (parsed.Find(name) != nullptr) {
            *pError = Refusal(rules, OptionWhat(name), pValue, "given more than once",
                              "each option once");
            return false;
        }
        // Options without a number keep nValue 0.
        KesOptionSetting setting{pRule, 0};
        if (!pRule->bNumber && pValue != nullptr) {
            *pError =
                Refusal(rules, OptionWhat(name), pValue, "takes no value", rulesName + " alone");
            return false;
        }
        if (pRule->bNumber) {
            if (pValue == nullptr) {
                *pError = Refusal(rules, OptionWhat(name), pValue, "needs a value",
                                  rulesName + "=N, " + Range(*pRule));
                return false;
            }
            long n = 0;
            if (!ReadWholeNumber(value, &n)) {
                *pError = Refusal(rules, OptionWhat(name), pValue, "not a whole number",
                                  Range(*pRule) + ", in digits only");
                return false;
            }
            if (n < pRule->nMin || n > pRule->nMax) {
                *pError = Refusal(rules, OptionWhat(name), pValue, "out of range", Range(*pRule));
                return false;
            }
            setting.nValue = n;
        }
        parsed.settings.push_back(setting);
    }
    *pOut = std::move(parsed);
    return true;
}
