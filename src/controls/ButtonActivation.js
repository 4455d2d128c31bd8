.pragma library

// What a click does to a button, for the routes that are not a click: the
// Return key and the press action of assistive technology. A checkable
// button changes its check state first, as a click would (a checked button
// of an exclusive group stays checked); a disabled one does nothing.
function activate(button) {
    if (!button.enabled)
        return
    if (button.checkable && !(button.checked && button.autoExclusive)) {
        button.toggle()
        button.toggled()
    }
    button.clicked()
}
