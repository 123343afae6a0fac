"""The layout check on small trees of its own: what it lets through and what it names."""
import os
import tempfile
import unittest

import check_layout


class LayoutCheckTest(unittest.TestCase):
    def tree(self, files):
        """A project root holding the files, each given as path -> its includes."""
        root = tempfile.mkdtemp(prefix="qortravel-layout-")
        self.addCleanup(lambda: __import__("shutil").rmtree(root, ignore_errors=True))
        for path, includes in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write("#pragma once\n#include <string>\n")
                out.writelines(f'#include "{include}"\n' for include in includes)
        return root

    def test_downward_and_own_room_includes_pass(self):
        root = self.tree({
            "engine/base/Ref.h": [],
            "Classes/core/Utils.h": ["engine/base/Ref.h"],
            "Classes/widgets/CCAlert.h": ["core/Utils.h", "widgets/Widgets.h"],
            "Classes/widgets/Widgets.h": [],
            "Classes/screens/menu/MainScene.h": ["widgets/CCAlert.h", "screens/login/LoginScene.h"],
            "Classes/screens/login/LoginScene.h": [],
            "Classes/AppDelegate.cpp": ["screens/menu/MainScene.h", "InitWorld.h"],
            "Classes/InitWorld.h": [],
            "Classes/desktop/FlowScreen.cpp": ["AppDelegate.h", "screens/login/LoginScene.h"],
            "Classes/AppDelegate.h": [],
        })
        self.assertEqual(check_layout.problems(root), [])

    def test_each_upward_or_sideways_include_is_named_with_its_line(self):
        root = self.tree({
            "engine/nodes/Label.h": ["core/Utils.h"],
            "Classes/core/Utils.h": [],
            "Classes/rollcall/RollCallModel.h": ["widgets/Widgets.h"],
            "Classes/widgets/Widgets.h": ["rollcall/RollCallModel.h"],
            "Classes/net/Network.h": ["screens/menu/MainScene.h"],
            "Classes/screens/menu/MainScene.h": ["AppDelegate.h", "desktop/FlowScreen.h"],
            "Classes/AppDelegate.h": [],
            "Classes/desktop/FlowScreen.h": [],
        })
        found = check_layout.problems(root)
        self.assertEqual(len(found), 6, "\n".join(found))
        text = "\n".join(found)
        self.assertIn('engine/nodes/Label.h:3: engine includes "core/Utils.h" of core, upwards', text)
        self.assertIn('Classes/rollcall/RollCallModel.h:3: rollcall includes "widgets/Widgets.h" of widgets, sideways',
                      text)
        self.assertIn('Classes/widgets/Widgets.h:3: widgets includes "rollcall/RollCallModel.h"', text)
        self.assertIn('Classes/net/Network.h:3: net includes "screens/menu/MainScene.h" of screens, upwards', text)
        self.assertIn('Classes/screens/menu/MainScene.h:3: screens includes "AppDelegate.h" of start-up', text)
        self.assertIn('Classes/screens/menu/MainScene.h:4: screens includes "desktop/FlowScreen.h" of desktop', text)

    def test_a_file_or_an_include_outside_every_room_is_named(self):
        root = self.tree({
            "Classes/ui/Old.h": [],
            "Classes/core/Utils.h": ["Helpers.h"],
        })
        found = check_layout.problems(root)
        self.assertEqual(len(found), 2, "\n".join(found))
        self.assertIn("Classes/core/Utils.h:3: \"Helpers.h\" names no room", found[0])
        self.assertIn("Classes/ui/Old.h: lies in no room", found[1])


if __name__ == "__main__":
    unittest.main()
