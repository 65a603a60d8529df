#!/usr/bin/env python3
"""The test exchange server of the web service.

One 127.0.0.1 port: a connection whose first byte is 0x16 speaks TLS with the given certificate, any other
plain HTTP/1.1 with keep-alive. Prints its port on the first line. Every request (method, target, headers,
body in latin-1) is written to the log as a JSON line. The scenario (a JSON file) may change per script:
  "omit": [ini keys to leave out], "scripts": {SCRIPT: {"status": "6003", "session": "S2",
  "body": "...", "missing": ["X-ZanduStatusMessage"], "delay": 0.5, "cut": true}},
  "users": {"name": "password"}, "banned": [...], "session": "SESSION", "token": "TOKEN",
  "files": {"a.package": "bytes as latin-1"}, "exists": "1,0,1", "size": 4096
Standard library only.
"""
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse

BOUNDARY = b"------Z-A-N-D-U--K-I-V-O-S-2--R-E-Q-U-E-S-T------"
KEYS = ["UploadKivo", "UploadLot", "UploadStory", "ContentHomepage", "DownloadFile", "CheckIfFilesExist",
        "ObtainLkey", "AlbumKeywords", "PatchCheck"]
CLOSING = {"kivo": b"</samkr>", "lot": b"</LotCreator>", "story": b"</StoryCreator>"}


class Server:
    def __init__(self, cert, key, scenario, log):
        self.scenario = scenario
        self.log = open(log, "a", buffering=1) if log else None
        self.lock = threading.Lock()
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]

    def serve(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.connection, args=(conn,), daemon=True).start()

    def connection(self, conn):
        try:
            # As web servers do on kept connections: a reply written after TLS's session tickets must not
            # wait for the client's delayed acknowledgement of them.
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            first = conn.recv(1, socket.MSG_PEEK)
            if first[:1] == b"\x16":
                conn = self.context.wrap_socket(conn, server_side=True)
            secure = isinstance(conn, ssl.SSLSocket)
            reader = conn.makefile("rb")
            while self.request(conn, reader, secure):
                pass
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def request(self, conn, reader, secure):
        line = reader.readline(65536)
        if not line:
            return False
        method, target, _ = line.decode("latin-1").rstrip("\r\n").split(" ", 2)
        headers = []
        while True:
            h = reader.readline(65536).decode("latin-1").rstrip("\r\n")
            if not h:
                break
            name, _, value = h.partition(":")
            headers.append([name.strip(), value.strip()])
        length = 0
        for name, value in headers:
            if name.lower() == "content-length":
                length = int(value)
        body = reader.read(length) if length else b""
        if self.log:
            with self.lock:
                self.log.write(json.dumps({"tls": secure, "method": method, "target": target, "headers": headers,
                                           "body": body.decode("latin-1")}) + "\n")
        status, extra, reply, cut = self.answer(method, target, headers, body)
        if cut:
            return False
        head = "HTTP/1.1 %s\r\nContent-Length: %d\r\n" % (status, len(reply))
        for name, value in extra:
            head += "%s: %s\r\n" % (name, value)
        conn.sendall(head.encode("latin-1") + b"\r\n" + reply)
        return True

    def ok_headers(self, script, session=None):
        rule = self.scenario.get("scripts", {}).get(script, {})
        headers = [("X-ZanduStatusCode", rule.get("status", "0")),
                   ("X-ZanduStatusMessage", rule.get("message", "OK")),
                   ("X-ZanduSession", rule.get("session", session or self.scenario.get("session", "SESSION")))]
        missing = rule.get("missing", [])
        return [h for h in headers if h[0] not in missing]

    def answer(self, method, target, headers, body):
        path, _, query_text = target.partition("?")
        query = urllib.parse.parse_qs(query_text, keep_blank_values=True)
        script = path.strip("/").split("/")[-1]
        rule = self.scenario.get("scripts", {}).get(script, {})
        if rule.get("delay"):
            time.sleep(float(rule["delay"]))
        if rule.get("cut"):
            return None, None, None, True
        session = self.scenario.get("session", "SESSION")
        token = self.scenario.get("token", "TOKEN")
        if script == "QVWebService.ini":
            omit = self.scenario.get("omit", [])
            text = "[Paths]\r\nServer=localhost:%d\r\n" % self.port
            for key in KEYS:
                if key not in omit:
                    text += "%s=/%s\r\n" % (key, key)
            return "200 OK", [], text.encode(), False
        if "body" in rule:
            reply = rule["body"].encode("latin-1")
            return rule.get("http", "200 OK"), self.ok_headers(script), reply, False
        if script == "ObtainLkey":
            return self.login(method, query, headers, body, session, token)
        if script == "DownloadFile":
            if query.get("lkey", [""])[0] != session or query.get("encryptedLoginInfo", [""])[0] != token:
                return "200 OK", [("X-ZanduStatusCode", "6011"), ("X-ZanduStatusMessage", "no session"),
                                  ("X-ZanduSession", session)], b"", False
            if query.get("action", [""])[0] == "downloadXml":
                reply = b"<spec id='%s'/>" % query.get("asset_id", [""])[0].encode()
            else:
                name = query.get("fileName", [""])[0]
                files = self.scenario.get("files", {})
                if name in files:
                    reply = files[name].encode("latin-1")
                else:
                    size = int(self.scenario.get("size", 4096))
                    reply = bytes((i * 7 + 3) & 255 for i in range(size))
            return "200 OK", self.ok_headers(script), reply, False
        if script in ("UploadKivo", "UploadLot", "UploadStory"):
            return self.upload(query, headers, body, script)
        if script == "CheckIfFilesExist":
            names = [p[1] for p in self.parts(headers, body) if p[0] == "fileName[]"]
            reply = self.scenario.get("exists", ",".join("1" for _ in names))
            return "200 OK", self.ok_headers(script), reply.encode(), False
        if script == "AlbumKeywords":
            return "200 OK", self.ok_headers(script), b"keyword1,keyword2", False
        if script == "PatchCheck":
            fields = [p[0] for p in self.parts(headers, body)]
            return "200 OK", self.ok_headers(script), ("patch:" + ",".join(fields)).encode(), False
        return "404 Not Found", [], b"", False

    def login(self, method, query, headers, body, session, token):
        if method == "GET":
            if query.get("encryptedLoginInfo", [""])[0] == token:
                reply = "0,x,%s,%s" % (session, token)
            else:
                reply = "102,x"
        else:
            parts = dict((p[0], p[2]) for p in self.parts(headers, body))
            name = parts.get("screenname", b"").decode("latin-1")
            password = parts.get("password", b"").decode("latin-1")
            users = self.scenario.get("users", {"ab": "cd"})
            if name in self.scenario.get("banned", []):
                reply = "135,x"
            elif name not in users:
                reply = "103,x"
            elif users[name] != password:
                reply = "102,x"
            else:
                reply = "0,x,%s,%s" % (session, token)
        return "200 OK", self.ok_headers("ObtainLkey", session), reply.encode(), False

    @staticmethod
    def parts(headers, body):
        """(name, file name, data) of each multipart part; empty when the boundary is wrong."""
        kind = dict((n.lower(), v) for n, v in headers).get("content-type", "")
        if ("boundary=" + BOUNDARY.decode()) not in kind or not body.endswith(b"--" + BOUNDARY + b"\r\n"):
            return []
        out = []
        for chunk in body.split(b"--" + BOUNDARY)[1:-1]:
            chunk = chunk[2:]
            head, _, data = chunk.partition(b"\r\n\r\n")
            data = data[:-2]
            name = filename = None
            for line in head.decode("latin-1").split("\r\n"):
                if line.startswith("Content-Disposition:"):
                    for item in line.split(";"):
                        item = item.strip()
                        if item.startswith("name="):
                            name = item[6:-1]
                        elif item.startswith("filename="):
                            filename = item[10:-1]
            out.append((name, filename, data))
        return out

    def upload(self, query, headers, body, script):
        parts = self.parts(headers, body)
        kind = query.get("asset_type", [""])[0]
        good = (len(parts) >= 1 and parts[0][0] == "metaFile" and parts[0][1] == "metaFile.xml"
                and parts[0][2].endswith(b"</teleport>\r\n" + CLOSING.get(kind, b"?") + b"\r\n")
                and all(p[0] == "uploadFile[%d]" % (i - 1) for i, p in enumerate(parts) if i > 0))
        if not good:
            return "200 OK", [("X-ZanduStatusCode", "6013"), ("X-ZanduStatusMessage", "bad upload"),
                              ("X-ZanduSession", self.scenario.get("session", "SESSION"))], b"", False
        return "200 OK", self.ok_headers(script), b"uploaded", False


def main():
    cert, key, scenario_path = sys.argv[1:4]
    log = sys.argv[4] if len(sys.argv) > 4 else ""
    with open(scenario_path) as f:
        scenario = json.load(f)
    server = Server(cert, key, scenario, log)
    print(server.port, flush=True)
    server.serve()


if __name__ == "__main__":
    main()
