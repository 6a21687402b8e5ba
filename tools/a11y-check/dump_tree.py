# Reads the client's accessibility tree over AT-SPI: focused node, unnamed controls, password leaks.
import sys, pyatspi
label = sys.argv[1]
desktop = pyatspi.Registry.getDesktop(0)
app = None
for a in desktop:
    if a and a.name in ("ruvo",):
        app = a
if app is None:
    print(label, "no app; apps:", [a.name for a in desktop if a]); sys.exit()
leaks, focused, unnamed = [], [], []
def walk(node, depth=0):
    if node is None or depth > 60: return
    try:
        st = node.getState()
        role = node.getRoleName(); name = node.name or ""
        text = ""
        try:
            t = node.queryText(); text = t.getText(0, t.characterCount)
        except Exception: pass
        if "hidden-pass" in name + text + (node.description or ""):
            leaks.append((role, name, text))
        if st.contains(pyatspi.STATE_FOCUSED):
            focused.append((role, name, node.description, text[:40]))
        if role in ("push button", "page tab", "radio button", "combo box", "entry", "password text", "text") and st.contains(pyatspi.STATE_SHOWING) and not name.strip():
            unnamed.append(role)
        for c in node: walk(c, depth + 1)
    except Exception as e:
        pass
walk(app)
print("==", label, "| focused:", focused, "| unnamed controls:", unnamed, "| leaks:", leaks)
