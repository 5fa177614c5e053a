#pragma once

namespace Platform {

class View;

// What a rendering backend attaches to a view to learn of its changes. The simulation attaches none.
class ViewPeer {
public:
    virtual ~ViewPeer() = default;
    virtual void Changed(View& view) = 0;
};

}  // namespace Platform
