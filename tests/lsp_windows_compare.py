#!/usr/bin/env python3
# The Windows brismond-lsp under wine against the Linux one: the same session on a copy of
# the example (a broken call, then every request), the same answers, the URIs of the one
# read as the other's (wine's drive Z: is the Linux root).
# Usage: lsp_windows_compare.py LINUX_BIN WINDOWS_BIN SOURCE_DIR
import json
import os
import shutil
import subprocess
import sys
import tempfile

linux_bin, windows_bin, source_dir = (os.path.abspath(p) for p in sys.argv[1:4])


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def messages(output):
    found = []
    while output:
        head, _, rest = output.partition(b"\r\n\r\n")
        length = int(head.split(b":")[1])
        found.append(json.loads(rest[:length]))
        output = rest[length:]
    return found


def session(uri_root, folder):
    text = open(os.path.join(folder, "main.src"), "rb").read().decode("latin-1")
    text = text.replace("Video.Text(holdsText)", "Video.Txet(holdsText)")
    line = text[: text.index("Video.Txet(holdsText)")].count("\n") - 1  # the call before it
    uri = uri_root + "/main.src"
    at = {"line": line, "character": 12}
    steps = [
        {"id": 1, "method": "initialize", "params": {"capabilities": {}}},
        {"method": "textDocument/didOpen", "params": {"textDocument": {"uri": uri, "languageId": "", "version": 1, "text": text}}},
        {"id": 2, "method": "textDocument/definition", "params": {"textDocument": {"uri": uri}, "position": at}},
        {"id": 3, "method": "textDocument/hover", "params": {"textDocument": {"uri": uri}, "position": at}},
        {"id": 4, "method": "textDocument/completion", "params": {"textDocument": {"uri": uri}, "position": {"line": line, "character": 14}}},
        {"id": 5, "method": "shutdown"},
        {"method": "exit"},
    ]
    return b"".join(frame(dict(jsonrpc="2.0", **step)) for step in steps)


def run(command, folder, uri_root):
    done = subprocess.run(command, input=session(uri_root, folder), capture_output=True, cwd=folder,
                          env=dict(os.environ, WINEDEBUG="-all"), timeout=300)
    return done.returncode, messages(done.stdout)


work = tempfile.mkdtemp()
try:
    shutil.copytree(os.path.join(source_dir, "examples"), os.path.join(work, "p"))
    folder = os.path.join(work, "p")
    linux = run([os.path.join(linux_bin, "brismond-lsp")], folder, "file://" + folder)
    windows = run(["wine", os.path.join(windows_bin, "brismond-lsp.exe")], folder, "file:///Z:" + folder)
    as_linux = json.loads(json.dumps(windows).replace("file:///Z:/", "file:///").replace("Z:/", "/"))
    if as_linux != list(linux):
        print("the Windows server answers differently:\nlinux:   %s\nwindows: %s" % (json.dumps(linux)[:3000], json.dumps(windows)[:3000]))
        sys.exit(1)
    if linux[0] != 0 or len(linux[1]) != 6:
        print("the session did not run through: %s" % json.dumps(linux)[:2000])
        sys.exit(1)
    print("windows lsp ok")
finally:
    shutil.rmtree(work)
