// The edge of the exported interface: what every export uses to reach its session and to convert its arguments.
// Callers of the plain exports may not be C++, so nothing unexpected may cross it: a null session handle makes an
// export do nothing and return its failure value, and an exception becomes the failure value and a line on standard
// error that names the export. Null texts read as empty texts.
#pragma once

#include "vexo_plugin.h"

#include "session.h"

#include <string>

namespace vexo {

// The session behind a handle, and the handle of a session: the handle is the session's address.
inline Session* sessionOf(VexoHandle h) {
    return static_cast<Session*>(h);
}
inline VexoHandle handleOf(Session* session) {
    return static_cast<VexoHandle>(session);
}

// Writes "<export> failed: <what the exception says>" on standard error; for use inside a catch handler.
void reportExportException(const char* function) noexcept;

template <typename Result, typename Body>
Result guardExport(const char* function, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        reportExportException(function);
        return failure;
    }
}

template <typename Body> void guardExport(const char* function, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        reportExportException(function);
    }
}

// An export on a session: `body` gets the session behind a handle that is not null.
template <typename Result, typename Body>
Result sessionExport(const char* function, VexoHandle h, Result failure, Body&& body) noexcept {
    if (!h)
        return failure;
    return guardExport(function, failure, [&] { return body(*sessionOf(h)); });
}

template <typename Body> void sessionExport(const char* function, VexoHandle h, Body&& body) noexcept {
    if (h)
        guardExport(function, [&] { body(*sessionOf(h)); });
}

// A text argument; null is the empty text.
inline const char16_t* textArg(const char16_t* text) {
    return text ? text : u"";
}

} // namespace vexo
