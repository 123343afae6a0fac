"""scripts/run-app as a module, for the end-to-end drivers in this folder:
its stand-in, settings and launcher, reused as they are (the script has no
.py ending, so it is loaded by path), once for all the modules of a driver."""
import functools
import importlib.machinery
import importlib.util
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@functools.lru_cache(maxsize=None)
def load():
    path = os.path.join(ROOT, "scripts", "run-app")
    loader = importlib.machinery.SourceFileLoader("run_app", path)
    spec = importlib.util.spec_from_loader("run_app", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module
