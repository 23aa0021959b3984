"""Waiting for what a test can observe, shared by the end-to-end and the window tests."""

import time


def wait_until(condition, timeout=30):
    """Whether the condition held within the time, looking every tenth of a second."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()
