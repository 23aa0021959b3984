"""The shared Python helpers that many tests lean on: one that failed quietly would pass every test that
uses it."""

import socket
import time

from ports import free_port
from waiting import wait_until


def test_a_free_port_can_be_listened_on_at_once():
    for _ in range(20):
        port = free_port()
        assert 1024 <= port <= 65535
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", port))
            listener.listen()


def test_wait_until_waits_for_a_condition_and_gives_up_on_one_that_never_holds():
    looks = []
    assert wait_until(lambda: looks.append(1) or len(looks) == 3)
    assert len(looks) == 3
    started = time.monotonic()
    assert not wait_until(lambda: False, timeout=0.3)
    assert time.monotonic() - started >= 0.3
