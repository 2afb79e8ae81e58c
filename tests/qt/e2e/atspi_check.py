"""What a screen reader sees of Hoardwright, through the real AT-SPI bus.

Finds the program's frame, reads its controls, chooses the save through the
file dialog, types an amount beyond the field's maximum into the gold field,
presses Fix through the button's action (which moves no focus, as a screen
reader's press does not), and checks the bytes in the save and what the
field shows afterwards. Usage: atspi_check.py SAVE_PATH
"""
import sys
import time

import pyatspi
from gi.repository import GLib

save = sys.argv[1]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, find, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    fail("never found " + what)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name in ("hoardwright", "Hoardwright"):
            return a
    return None


def find(root, role, name=None):
    for node in walk(root):
        if node.getRole() == role and (name is None or node.name == name):
            return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def save_bytes():
    with open(save, "rb") as f:
        data = f.read()
    return data[652], data[653]


program = wait_for("the program on the bus", app)
frame = wait_for("the main frame", lambda: find(program, pyatspi.ROLE_FRAME, "Hoardwright"))

field = find(frame, pyatspi.ROLE_SPIN_BUTTON, "Gold amount")
if field is None:
    fail("the gold field is not a spin button named 'Gold amount'")
value = field.queryValue()
if (value.minimumValue, value.maximumValue, value.currentValue) != (0, 65535, 0):
    fail("the spin button's value is %r..%r at %r" % (value.minimumValue, value.maximumValue, value.currentValue))
labelled_by = [r for r in field.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
if not labelled_by or labelled_by[0].getTarget(0).name != "Gold:":
    fail("the gold field is not labelled by 'Gold:'")
path_label = find(frame, pyatspi.ROLE_LABEL, "None")
if path_label is None or path_label.description != "Current file":
    fail("the path label is not read as 'None', described as 'Current file'")

# Each step is announced with the new value, not only the first.
announced = []


def on_value(event):
    if event.source == field or event.source.name == "Gold amount":
        announced.append(field.queryValue().currentValue)


pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
steps = field.queryAction()
step_names = [steps.getName(i) for i in range(steps.nActions)]
increase = next(i for i, n in enumerate(step_names) if "ncrease" in n)
decrease = next(i for i, n in enumerate(step_names) if "ecrease" in n and "ncrease" not in n)
for index in (increase, increase, increase, decrease):
    steps.doAction(index)
deadline = time.monotonic() + 5
while len(announced) < 4 and time.monotonic() < deadline:
    GLib.MainContext.default().iteration(False)
    time.sleep(0.02)
pyatspi.Registry.deregisterEventListener(on_value, "object:property-change:accessible-value")
if announced[:4] != [1000, 2000, 3000, 2000]:
    fail("steps announced as %r, not 1000 2000 3000 2000" % announced)

press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Choose File"))
dialog = wait_for("the file dialog", lambda: find(program, pyatspi.ROLE_DIALOG))
name_box = wait_for("the file name box", lambda: find(dialog, pyatspi.ROLE_TEXT, "File name:")
                    or find(dialog, pyatspi.ROLE_TEXT))
name_box.queryEditableText().setTextContents(save)
press(wait_for("the Open button", lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Open")))
wait_for("the chosen path in the label", lambda: find(frame, pyatspi.ROLE_LABEL, save))

editor = find(field, pyatspi.ROLE_TEXT) or field
editor.queryEditableText().setTextContents("70000")
press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Fix"))
box = wait_for("the 'Fixed' box", lambda: find(program, pyatspi.ROLE_DIALOG, "Fixed")
               or find(program, pyatspi.ROLE_ALERT, "Fixed"))
if save_bytes() != (0xFF, 0xFF):
    fail("Fix wrote %02X %02X, not FF FF" % save_bytes())
if field.queryValue().currentValue != 65535:
    fail("the field reads %r after Fix, not 65535" % field.queryValue().currentValue)
press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
time.sleep(0.3)
press(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Exit"))
print("screen reader road: tree read, every step announced, save chosen, 70000 pressed through gives FF FF, field shows 65535")
