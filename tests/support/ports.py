"""Loopback ports for the tests that choose the port a server of the program listens on."""

import socket


def free_port():
    """A loopback port that nothing listens on right now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
