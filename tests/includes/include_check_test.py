#!/usr/bin/env python3
"""The include check fails where it should: on a loop between units, on the platform layer
reaching up into Pelorn, and on a unit other than an entry point reaching the simulated Mac;
and it passes a tree that points one way. Each case is a small tree of its own."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# name: (files {path: includes}, expected exit code, text the report must hold)
CASES = {
    "one way": ({"app/Hub.cpp": ["app/Hub.h", "design/Theme.h"], "app/Hub.h": [],
                 "design/Theme.h": ["platform/Log.h"], "platform/Log.h": []}, 0, "no loop"),
    "a loop through three units": ({"app/Prefs.h": ["design/Theme.h"], "design/Theme.cpp": ["window/Page.h"],
                                    "design/Theme.h": [], "window/Page.h": ["app/Prefs.h"]},
                                   1, "include loop of 3 units"),
    "a header and its source are one unit": ({"design/Rows.h": [], "design/Rows.cpp": ["design/Controls.h"],
                                              "design/Controls.h": ["design/Rows.h"]},
                                             1, "include loop of 2 units"),
    "the simulated Mac reaching the app": ({"platform/sim/Battery.cpp": ["app/Texts.h"], "app/Texts.h": []},
                                           1, "platform/sim may not include app"),
    "the platform layer reaching the design": ({"platform/Window.h": ["design/Theme.h"], "design/Theme.h": []},
                                               1, "platform may not include design"),
    "a view reaching the simulated Mac": ({"window/Page.cpp": ["platform/sim/Mac.h"], "platform/sim/Mac.h": []},
                                          1, "only entry points may include platform/sim"),
    "an entry point choosing the simulated Mac": ({"app/main.cpp": ["platform/sim/Mac.h"], "platform/sim/Mac.h": []},
                                                  0, "no loop"),
}

failed = 0
for name, (files, code, text) in CASES.items():
    with tempfile.TemporaryDirectory() as src:
        for path, includes in files.items():
            os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(src, path), "w") as f:
                f.write("".join(f'#include "{i}"\n' for i in includes))
        run = subprocess.run([sys.executable, CHECK, "--src", src], capture_output=True, text=True)
        if run.returncode != code or text not in run.stdout:
            failed += 1
            print(f"FAIL {name}: exit {run.returncode} (expected {code}), output:\n{run.stdout}{run.stderr}")
        else:
            print(f"ok   {name}")
sys.exit(1 if failed else 0)
