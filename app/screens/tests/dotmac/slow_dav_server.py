"""A slow WebDAV peer over TLS for the upload's cancel tests.

Arguments: certificate, key, root folder, status file. Prints its 127.0.0.1 port on the first line. A PUT
body is read 64 KiB per 100 ms into the root (the partial file stays while it arrives); the status file
holds the bytes read so far and "closed" once the client has gone before the end. DELETE removes the file
(204, or 404 when there is none).
"""

import http.server
import os
import ssl
import sys
import time
import urllib.parse

CERTIFICATE, KEY, ROOT, STATUS = sys.argv[1:5]
PIECE = 65536


def report(text):
    with open(STATUS + ".new", "w") as status:
        status.write(text)
    os.replace(STATUS + ".new", STATUS)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def target(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        return os.path.join(ROOT, path.lstrip("/"))

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        path = self.target()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        done = 0
        with open(path, "wb") as output:
            while done < length:
                try:
                    piece = self.rfile.read(min(PIECE, length - done))
                except (OSError, ssl.SSLError):
                    piece = b""
                if not piece:
                    report("closed %d" % done)
                    self.close_connection = True
                    return
                output.write(piece)
                output.flush()
                done += len(piece)
                report("%d" % done)
                time.sleep(0.1)
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_DELETE(self):
        path = self.target()
        status = 404
        if os.path.isfile(path):
            os.remove(path)
            status = 204
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERTIFICATE, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
