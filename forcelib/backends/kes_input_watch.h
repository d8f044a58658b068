#pragma once
// Tells when event devices come and go in a folder (/dev/input) through
// inotify: a node made, removed or renamed, or its permissions changed
// (udev grants the seat's access a moment after the node appears). The
// owner polls Fd() in its event loop and calls TakeChanges when it is
// readable.

#include <string>

class IKesInputWatch {
public:
    IKesInputWatch() = default;
    IKesInputWatch(const IKesInputWatch&) = delete;
    IKesInputWatch& operator=(const IKesInputWatch&) = delete;
    virtual ~IKesInputWatch() = default;

    // A descriptor that becomes readable when something changed; -1 when
    // nothing is watched.
    virtual int Fd() const = 0;
    // Reads everything waiting, never blocking; true when any of it was
    // about an event device node ("event" followed by digits).
    virtual bool TakeChanges() = 0;
};

class CKesInputWatch final : public IKesInputWatch {
public:
    // Watches strDir; on failure (no such folder, no inotify) Fd() is -1
    // and Error() says why.
    explicit CKesInputWatch(const std::string& strDir);
    ~CKesInputWatch() override;

    int Fd() const override { return m_fd; }
    bool TakeChanges() override;
    const std::string& Error() const { return m_strError; }

    // Whether a name in the folder is an event device node.
    static bool IsEventNode(const char* pszName);

private:
    int m_fd = -1;
    std::string m_strError;
};
