#!/usr/bin/env python3
"""Runs the layer check over the fixture tree and its two archives and compares what it reports
with the offences the fixture holds: two includes reaching up (by the include prefix and by a
relative path), a folder in no layer, two folders of one layer that include each other, and a
call from the lower archive into the higher one. A folder the layer file places in the higher
layer, includes downwards and an include between two folders of a layer one way only pass.

  layerCheckTest.py LAYER_CHECK FIXTURE LOW_ARCHIVE HIGH_ARCHIVE
"""
import subprocess
import sys

EXPECTED = """\
low/low.h:4: layer 'low' includes high/high.h of the higher layer 'high'
low/lowToo.h:4: layer 'low' includes high/high.h of the higher layer 'high'
stray/stray.h: in no layer (add its folder to the layer file)
layer 'high': its folders include one another in a cycle: first -> second (first/first.h:4), second -> first (second/second.h:4)
library of layer 'low' refers to _Z19fixtureHighFunctionv, defined in the higher layer 'high'
layer-check: 5 offence(s); layers bottom to top: low -> high
"""


def main():
    check, fixture, low, high = sys.argv[1:5]
    run = subprocess.run([sys.executable, check, "--root", fixture, "--library", f"low={low}",
                          "--library", f"high={high}"], capture_output=True, text=True)
    if run.returncode != 1 or run.stdout != EXPECTED:
        print(f"exit {run.returncode}, expected 1; output:\n{run.stdout}{run.stderr}expected:\n{EXPECTED}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
