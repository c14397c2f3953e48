/*
 * When the mouse enters a layer itself rather than one of its children, that layer is moved behind
 * the other layer.
 */
#include "MouseOverComponent.h"

MouseOverComponent::MouseOverComponent (juce::Component& firstLayer, juce::Component& secondLayer)
    : first (&firstLayer), second (&secondLayer)
{
}

MouseOverComponent::~MouseOverComponent() = default;

void MouseOverComponent::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == second)
        second->toBehind (first);
    else if (e.eventComponent == first)
        first->toBehind (second);
}
