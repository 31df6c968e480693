"""Runs every journey (functions named journey_* in the modules journeys_*.py) in one X session
and ends with an "N passed, N failed" line. Arguments, when given, select journeys by name."""

import glob
import importlib
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Failure, Harness  # noqa: E402


def collect(selected):
    here = os.path.dirname(os.path.abspath(__file__))
    for path in sorted(glob.glob(os.path.join(here, "journeys_*.py"))):
        module = importlib.import_module(os.path.splitext(os.path.basename(path))[0])
        for name in sorted(vars(module)):
            if name.startswith("journey_") and (not selected or name[8:] in selected):
                yield name[8:], getattr(module, name)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = os.environ.get("LUMIVANE_BUILD") or os.path.join(root, "build")
    harness = Harness(build, os.path.join(build, "e2e-artifacts"))
    passed = failed = 0
    try:
        harness.start_session()
        for name, journey in collect(set(sys.argv[1:])):
            harness.journey = name
            started = time.monotonic()
            before = len(harness.processes)
            try:
                journey(harness)
                passed += 1
                print(f"ok     {name} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as error:  # every failure is reported, the next journey runs
                failed += 1
                detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
                print(f"FAILED {name}: {detail}", flush=True)
                harness.root_screenshot("failure")
            finally:
                for process in reversed(harness.processes[before:]):
                    process.stop()
                del harness.processes[before:]
                harness.settle()
    except Exception as error:  # the session itself broke: still end with the summary
        failed += 1
        print(f"FAILED session: {error}", flush=True)
    finally:
        harness.stop_session()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
