#pragma once

// The accessible interface of the window's Qt Quick items: the toolkit's own, which in Qt 6.4
// reports every item as enabled, plus the disabled state of an item that is not enabled
// (itself or through a parent), so that a screen reader can tell a control that does nothing
// from one that acts.
namespace AccessibleItems {

// Gives every accessible Qt Quick item created from now on that interface. Idempotent.
void install();

} // namespace AccessibleItems
