"""A site taking files by HTTP PUT and giving them back by GET, as a WebDAV folder does, behind
Basic authentication: serves FOLDER on 127.0.0.1, prints its port, then runs until killed.
    dav_server.py FOLDER USER PASSWORD [--corrupt]
With --corrupt it keeps a byte less than it was sent (a site that loses the file's end)."""
import base64
import http.server
import os
import sys

folder, user, password = sys.argv[1:4]
corrupt = "--corrupt" in sys.argv[4:]
wanted = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def allowed(self):
        if self.headers.get("Authorization") == wanted:
            return True
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="food"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return False

    def path_of(self):
        name = os.path.basename(self.path.split("?")[0])
        from urllib.parse import unquote
        return os.path.join(folder, unquote(name))

    def do_PUT(self):
        if not self.allowed():
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(self.path_of(), "wb") as f:
            f.write(body[:-1] if corrupt else body)
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if not self.allowed():
            return
        try:
            with open(self.path_of(), "rb") as f:
                body = f.read()
        except OSError:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
