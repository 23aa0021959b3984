"""The test's end of the stand-in runtime's control channel: JSON objects one a line over a loopback
connection that the runtime makes to the port given in QUILLORY_STAND_IN_PORT. Events ("event") are
kept in the order they came; commands ("do") are answered by a "done" event with the same id."""

import itertools
import json
import socket
import threading
import time


class StandIn:
    def __init__(self, connection):
        self._connection = connection
        self._events = []
        self._arrived = threading.Condition()
        self._ids = itertools.count(1)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = self._connection.recv(65536)
            except OSError:
                data = b""
            if not data:
                with self._arrived:
                    self._events.append({"event": "gone"})
                    self._arrived.notify_all()
                return
            pending += data
            *lines, pending = pending.split(b"\n")
            with self._arrived:
                self._events.extend(json.loads(line) for line in lines if line)
                self._arrived.notify_all()

    def events(self, kind=None):
        with self._arrived:
            return [e for e in self._events if kind is None or e["event"] == kind]

    def wait(self, condition, timeout=60, what="an event"):
        """The first event, old or new, for which the condition holds."""
        deadline = time.monotonic() + timeout
        with self._arrived:
            while True:
                for event in self._events:
                    if condition(event):
                        return event
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {what} within {timeout} s; events: {self._events}")
                self._arrived.wait(left)

    def wait_for(self, kind, timeout=60, **fields):
        return self.wait(lambda e: e["event"] == kind and all(e.get(k) == v for k, v in fields.items()),
                         timeout, f"{kind} event with {fields}")

    def count(self, kind):
        return len(self.events(kind))

    def do(self, what, timeout=60, **arguments):
        """Runs a command on the runtime's window thread and answers its "done" event."""
        command_id = next(self._ids)
        self._connection.sendall((json.dumps({"do": what, "id": command_id, **arguments}) + "\n").encode())
        done = self.wait(lambda e: e["event"] == "done" and e.get("id") == command_id, timeout, f"answer to {what}")
        assert "error" not in done, done
        return done

    def close(self):
        self._connection.close()


class Listener:
    """Where the runtime of one run of the program connects."""

    def __init__(self):
        self._socket = socket.socket()
        self._socket.bind(("127.0.0.1", 0))
        self._socket.listen(1)
        self.port = self._socket.getsockname()[1]

    def accept(self, program, timeout=90):
        self._socket.settimeout(0.5)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                connection, _ = self._socket.accept()
                connection.settimeout(None)
                return StandIn(connection)
            except socket.timeout:
                if program.poll() is not None:
                    raise AssertionError(f"the program ended with {program.returncode} before the runtime started")
        raise AssertionError("the stand-in runtime did not connect")

    def close(self):
        self._socket.close()
