#include "notifications/GimbalPlaceManagerDelegate.h"

#include "platform/core/Console.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

// A visit without a place or a name writes what the service gave: nothing after the prefix.
std::string PlaceName(const Platform::Visit& visit) {
    if (!visit.VisitedPlace || !visit.VisitedPlace->Name) {
        return {};
    }
    return *visit.VisitedPlace->Name;
}

}  // namespace

void GimbalPlaceManagerDelegate::DidBeginVisit(Platform::PlaceManager& /*manager*/,
                                               const Platform::Visit& visit) {
    Platform::Console::WriteLine(Texts::VisitBeginPrefix + PlaceName(visit));
}

void GimbalPlaceManagerDelegate::DidEndVisit(Platform::PlaceManager& /*manager*/,
                                             const Platform::Visit& visit) {
    Platform::Console::WriteLine(Texts::VisitEndPrefix + PlaceName(visit));
}

void GimbalPlaceManagerDelegate::DidDetectLocation(Platform::PlaceManager& /*manager*/,
                                                   const Platform::Location& location) {
    Platform::Console::WriteLine(Texts::DetectedLocationPrefix + Platform::CoordinateText(location.Latitude) +
                                 Texts::DetectedLocationSeparator +
                                 Platform::CoordinateText(location.Longitude));
}

}  // namespace Tessrin::IOS
