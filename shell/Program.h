#pragma once

namespace Tessrin::IOS {

class Program {
public:
    // Hands control to the platform's application main with the delegate named AppDelegate.
    static int Main(int argc, char** argv);
    // Makes the classes the platform creates by name known to it.
    static void RegisterClasses();
};

}  // namespace Tessrin::IOS
