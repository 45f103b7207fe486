#!/usr/bin/env python3
# The language server's diagnostics against a run of brismond on the same source: the
# 65 000-line pass-through and the calls workload of bench/peers. For each, the median of
# brismond runs (start to end, the product written), and the median time from a change of
# the source sent to the server to its diagnostics received, the server started once, as an
# editor keeps it: a key typed (an incremental change, as editors send them) and the whole
# text sent. The difference is what the server adds to one run.
#
# Usage: bench/lsp_bench.py [build/bin] [runs]   (default build/bin, 20 runs)
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
bin_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bin"))
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    def __init__(self, folder):
        self.process = subprocess.Popen([os.path.join(bin_dir, "brismond-lsp")], cwd=folder,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.next_id = 1

    def send(self, method, params, request=False):
        message = {"jsonrpc": "2.0", "method": method, "params": params}
        if request:
            message["id"] = self.next_id
            self.next_id += 1
        self.process.stdin.write(frame(message))
        self.process.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if line in (b"\r\n", b""):
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.process.stdout.read(length))

    def wait_for(self, method):
        while True:
            message = self.receive()
            if message.get("method") == method:
                return message

    def end(self):
        self.send("shutdown", None, request=True)
        self.receive()
        self.send("exit", None)
        self.process.stdin.close()
        return self.process.wait()


def brismond_times(folder):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([os.path.join(bin_dir, "brismond"), "main.src"], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, start_new_session=True)
        times.append(time.perf_counter() - start)
    return times


def server_times(folder, incremental):
    path = os.path.join(folder, "main.src")
    uri = "file://" + path
    text = open(path, "rb").read().decode("latin-1")  # the workloads are ASCII
    server = Server(folder)
    server.send("initialize", {"capabilities": {}}, request=True)
    server.receive()
    server.send("textDocument/didOpen",
                {"textDocument": {"uri": uri, "languageId": "", "version": 1, "text": text}})
    first = server.wait_for("textDocument/publishDiagnostics")
    assert first["params"]["diagnostics"] == [], first
    times = []
    for version in range(2, runs + 2):
        start = time.perf_counter()
        # A key typed and taken back (an editor's incremental change), or the whole text.
        line = 100 + version % 2
        at = {"line": line, "character": 0}
        change = ({"range": {"start": at, "end": at}, "text": " "} if version % 2 == 0 else
                  {"range": {"start": {"line": line - 1, "character": 0}, "end": {"line": line - 1, "character": 1}}, "text": ""})
        changes = [change] if incremental else [{"text": text}]
        server.send("textDocument/didChange",
                    {"textDocument": {"uri": uri, "version": version}, "contentChanges": changes})
        server.wait_for("textDocument/publishDiagnostics")
        times.append(time.perf_counter() - start)
    assert server.end() == 0
    return times


def main():
    work = tempfile.mkdtemp()
    try:
        subprocess.run([sys.executable, os.path.join(here, "peers", "generate.py"), work], check=True,
                       stdout=subprocess.DEVNULL)
        print("| workload | lines | brismond run | server: a key typed | difference | server: the whole text sent | difference |")
        print("|---|---|---|---|---|---|---|")
        for workload in ("plain", "calls"):
            folder = os.path.join(work, workload, "brismond")
            lines = sum(1 for _ in open(os.path.join(folder, "main.src"), "rb"))
            run = statistics.median(brismond_times(folder)) * 1000
            typed = statistics.median(server_times(folder, True)) * 1000
            whole = statistics.median(server_times(folder, False)) * 1000
            print("| %s | %d | %.1f ms | %.1f ms | %+.1f ms | %.1f ms | %+.1f ms |" %
                  (workload, lines, run, typed, typed - run, whole, whole - run))
    finally:
        shutil.rmtree(work)


main()
