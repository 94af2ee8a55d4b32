#include "VirtualPointer.h"

#include <X11/Xlib.h>

namespace virtualpointer
{
void showOnDesktop (juce::Component& component)
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    component.addToDesktop (0);
    component.setVisible (true);
}

void pointAt (juce::Component& component, juce::Point<float> position)
{
    juce::Desktop::setMousePosition (component.localPointToGlobal (position).roundToInt());
    if (auto* peer = component.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (component.localPointToGlobal (position)),
                                {},
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}
} // namespace virtualpointer
