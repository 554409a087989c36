#pragma once

#include <QString>

namespace qm {

// The desktop's "open" for documents and web addresses, behind an interface so
// tests can stand in for the desktop.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString& address) = 0;
};

// The shell in use; setShell(nullptr) restores the desktop's.
Shell& shell();
void setShell(Shell* shell);

// The product web site.
inline constexpr char kWebSiteHost[] = "www.quillmoor.org";

// http://<host><path>
QString webPage(const char* path);

} // namespace qm
