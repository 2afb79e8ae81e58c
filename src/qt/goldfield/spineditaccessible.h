#pragma once

namespace hoardwright::qt {

// Makes assistive technology see the gold field as a spin button: its
// value with its bounds and step, the steps as actions, and a value change
// announced each time the number changes. Safe to call more than once.
void installSpinEditAccessibility();

}  // namespace hoardwright::qt
