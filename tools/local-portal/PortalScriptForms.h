#pragma once

#include <string>

namespace Tessrin::Tools {

// The guarded forms the app's scripts take so that a page without the global answers "" instead of
// failing: "String(window.a || '')", "String(window.f ? window.f() : '')" and "window.f && window.f(".
// Unguarded() reduces them to the plain read or call the portal's page binds ("window.a",
// "window.f()", "window.f("); any other script comes back as it is.
std::string Unguarded(const std::string& script);

}  // namespace Tessrin::Tools
