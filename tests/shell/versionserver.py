#!/usr/bin/env python3
"""A web server on the loopback interface for the online version check's tests.

Usage: versionserver.py FOLDER
Serves the files of FOLDER by their path (404 for a missing one). While FOLDER holds a file
named "slow", every request waits 60 seconds before it is answered. Prints "PORT <n>" once it
listens and runs until it is stopped.
"""
import http.server
import os
import sys
import time

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if os.path.exists(os.path.join(folder, "slow")):
            time.sleep(60)
        path = os.path.normpath(os.path.join(folder, self.path.lstrip("/")))
        if not path.startswith(folder) or not os.path.isfile(path):
            self.send_error(404, "Not Found")
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
