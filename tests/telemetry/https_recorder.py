#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 that records every request it receives.

Usage: https_recorder.py CERT KEY FOLDER

It listens on a free port, writes the port to FOLDER/port, and appends one JSON line per request
(method, path, headers, body) to FOLDER/requests.jsonl as soon as the request has arrived. While
the file FOLDER/hold exists, it keeps each request waiting for its answer (up to a minute), so a
test can act while an upload is in flight; it then answers {"status": 1}.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

cert, key, folder = sys.argv[1:4]
lock = threading.Lock()


class Recorder(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8", "replace")
        held = os.path.exists(os.path.join(folder, "hold"))
        entry = {"method": "POST", "path": self.path, "headers": dict(self.headers.items()),
                 "body": body, "held": held}
        with lock, open(os.path.join(folder, "requests.jsonl"), "a") as log:
            log.write(json.dumps(entry) + "\n")
        deadline = time.monotonic() + 60
        while os.path.exists(os.path.join(folder, "hold")) and time.monotonic() < deadline:
            time.sleep(0.05)
        answer = b'{"status": 1}'
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
        except OSError:
            pass  # the client gave up on this request

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, "port.tmp"), "w") as port:
    port.write(str(server.server_address[1]))
os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
