"""CalDAV servers of the tests' own on 127.0.0.1, each on a free port with
its storage in a temporary folder: Debian's Radicale (PrivateCalendarServer),
with its user list (one user with a password) and, for https, a certificate
signed by a certificate authority the test makes; and Debian's Xandikos
(XandikosServer), which reads the standards its own way (its sync reports
carry no calendar data and may leave out what was made and deleted since a
token) and checks no login. Beside them, plain HTTP requests of the tests'
own stand for another calendar client, and a fault proxy can sit between
piptub and the server.
"""
import base64
import http.client
import os
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import uuid
import xml.etree.ElementTree as ElementTree

USER, PASSWORD = "jobs", "s3cret pass"
DAV = "{DAV:}"
CALDAV = "{urn:ietf:params:xml:ns:caldav}"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_certificates(folder):
    """A certificate authority and a server certificate for 127.0.0.1 it signs."""
    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=piptub test authority")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as extensions:
        extensions.write("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return os.path.join(folder, "ca.pem")


class CalendarServer:
    """What the tests ask of either server: its URLs and requests of another client."""
    name = ""
    https = False
    ca = None

    def path(self, name="jobs"):
        """The path of the collection `name`."""
        raise NotImplementedError

    def close(self):
        self.stop()
        self._folder.cleanup()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def _wait_for_port(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.05)
        self.stop()
        return False

    @property
    def origin(self):
        return f"{'https' if self.https else 'http'}://127.0.0.1:{self.port}"

    def url(self, name="jobs"):
        return self.origin + self.path(name)

    def netrc(self, password=PASSWORD):
        return f"machine 127.0.0.1 login {USER} password \"{password}\"\n"

    # ---- Requests of the tests' own: another client ----

    def request(self, method, path, body=b"", headers=None, password=PASSWORD):
        if self.https:
            context = ssl.create_default_context(cafile=self.ca)
            connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=context, timeout=30)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        login = base64.b64encode(f"{USER}:{password}".encode()).decode()
        all_headers = {"Authorization": "Basic " + login}
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer.status, dict(answer.getheaders()), data

    def make_calendar(self, name="jobs"):
        body = (b'<?xml version="1.0"?><c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">'
                b'<d:set><d:prop><c:supported-calendar-component-set><c:comp name="VTODO"/>'
                b'<c:comp name="VEVENT"/></c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>')
        status, _, _ = self.request("MKCALENDAR", self.path(name), body, {"Content-Type": "application/xml"})
        assert status == 201, status
        return self.url(name)

    def items(self, name="jobs"):
        """Every item of the collection: href -> (etag, calendar text)."""
        body = (b'<?xml version="1.0"?><c:calendar-query xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">'
                b'<d:prop><d:getetag/><c:calendar-data/></d:prop>'
                b'<c:filter><c:comp-filter name="VCALENDAR"/></c:filter></c:calendar-query>')
        status, _, data = self.request("REPORT", self.path(name), body, {"Depth": "1",
                                                                         "Content-Type": "application/xml"})
        assert status == 207, status
        items = {}
        for response in ElementTree.fromstring(data).iter(DAV + "response"):
            href = response.find(DAV + "href").text
            etag = response.find(f".//{DAV}getetag")
            text = response.find(f".//{CALDAV}calendar-data")
            if text is not None:
                items[href] = (etag.text, text.text)
        return items

    def put(self, href, text, etag=None):
        headers = {"Content-Type": "text/calendar"}
        headers["If-Match" if etag else "If-None-Match"] = etag or "*"
        status, _, _ = self.request("PUT", href, text.encode(), headers)
        return status

    def delete(self, href, etag=None):
        status, _, _ = self.request("DELETE", href, headers={"If-Match": etag} if etag else {})
        return status


class PrivateCalendarServer(CalendarServer):
    name = "Radicale"

    def fill(self, name, texts):
        """Makes the collection `name` holding the items `texts` (each a
        calendar of one component): one PUT of the whole calendar."""
        components = []
        for text in texts:
            lines = text.replace("\r\n", "\n").strip("\n").split("\n")
            begin = next(i for i, line in enumerate(lines) if line.startswith("BEGIN:V") and i > 0)
            components.append("\r\n".join(lines[begin:-1]))
        whole = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//another client//EN\r\n" +
                 "\r\n".join(components) + "\r\nEND:VCALENDAR\r\n")
        self.delete(self.path(name))
        status, _, _ = self.request("PUT", self.path(name), whole.encode(), {"Content-Type": "text/calendar"})
        assert status == 201, status

    def __init__(self, https=False):
        self._folder = tempfile.TemporaryDirectory(prefix="piptub-radicale-")
        self.folder = self._folder.name
        self.https = https
        with open(os.path.join(self.folder, "users"), "w") as users:
            users.write(f"{USER}:{PASSWORD}\n")
        self.ca = make_certificates(self.folder) if https else None
        for attempt in range(5):
            self.port = free_port()
            if self._start():
                return
        with open(os.path.join(self.folder, "log")) as log:
            raise RuntimeError("Radicale does not start: " + log.read())

    def _start(self):
        tls = ""
        if self.https:
            tls = (f"ssl = True\ncertificate = {self.folder}/server.pem\nkey = {self.folder}/server.key\n")
        with open(os.path.join(self.folder, "config"), "w") as config:
            config.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n{tls}"
                         f"[auth]\ntype = htpasswd\nhtpasswd_filename = {self.folder}/users\n"
                         f"htpasswd_encryption = plain\n"
                         f"[storage]\nfilesystem_folder = {self.folder}/store\n"
                         f"[logging]\nlevel = warning\n")
        with open(os.path.join(self.folder, "log"), "ab") as log:
            self.process = subprocess.Popen(["radicale", "--config", os.path.join(self.folder, "config")],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        return self._wait_for_port()

    def path(self, name="jobs"):
        return f"/{USER}/{name}/"


class XandikosServer(CalendarServer):
    """Debian's Xandikos with its defaults: `--defaults` makes the principal
    /user/, its calendar home /user/calendars/ and in it a calendar
    "calendar" (for events and to-dos). It checks no login (the login of
    netrc() is sent and ignored). Its access log (one line a request it
    served) is kept, so a test can count the requests a client made
    (requests())."""
    name = "Xandikos"
    principal = "/user/"
    home = "/user/calendars/"

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="piptub-xandikos-")
        self.folder = self._folder.name
        self.log_path = os.path.join(self.folder, "log")
        for attempt in range(5):
            self.port = free_port()
            with open(self.log_path, "ab") as log:
                self.process = subprocess.Popen(
                    ["xandikos", "--defaults", "-d", os.path.join(self.folder, "store"), "-l", "127.0.0.1",
                     "-p", str(self.port)], stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            if self._wait_for_port():
                return
        raise RuntimeError("Xandikos does not start: " + self.log())

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def requests(self):
        """The request lines of the requests served so far, such as "PROPFIND /user/ HTTP/1.1".
        A request's line is logged just after its answer went out, so a
        request of the test's own marks where the log is complete."""
        marker = f"/.piptub-test-mark-{uuid.uuid4().hex}"
        self.request("GET", marker)
        deadline = time.monotonic() + 30
        while True:
            lines = [line.split('"')[1] for line in self.log().splitlines()
                     if "aiohttp.access" in line and line.count('"') >= 2]
            if any(marker in line for line in lines) or time.monotonic() > deadline:
                return [line for line in lines if "/.piptub-test-mark-" not in line]
            time.sleep(0.02)

    def fill(self, name, texts):
        """Puts the items `texts` into the collection `name`, a few at a time."""
        import concurrent.futures
        path = self.path(name)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            statuses = list(pool.map(lambda item: self.put(f"{path}item-{item[0]}.ics", item[1]),
                                     enumerate(texts)))
        assert set(statuses) == {201}, set(statuses)

    def path(self, name="jobs"):
        return f"/user/calendars/{name}/"


class FaultProxy:
    """A TCP proxy between piptub and the server that counts the requests
    (each goes to the server on a connection of its own, asked to close
    after its answer) and can fail one: `fail_at` maps a request's number
    (from 1) to "500", "503", "412" (answered by the proxy itself, the
    request never reaching the server), "drop" (the connection closed once
    the request is read, so it never reaches the server) or "lost" (the
    request carried out by the server, its answer dropped). `before` maps a
    method to a function called once with the next such request (its first
    line and its body) before it goes on: another client's change that the
    server sees first. A function that returns True stays for the next one. `rewrite` maps a method to a function of a request's
    body and its answer's body that gives the answer's body to send: a
    server naming what it should not. A server that
    never answers is a test of the client's own
    (caldav/HttpSessionTest.cpp)."""

    def __init__(self, port):
        self.target = port
        self.requests = []  # the first line of each request
        self.fail_at = {}
        self.fail_first = {}  # a method -> the fault of the next request of that method (once)
        self.before = {}
        self.rewrite = {}
        self._listener = socket.socket()
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(64)
        self.port = self._listener.getsockname()[1]
        self._lock = threading.Lock()
        self._stop = False
        threading.Thread(target=self._serve, daemon=True).start()

    def close(self):
        self._stop = True
        self._listener.close()

    def methods(self):
        return [line.split(" ")[0] for line in self.requests]

    def _serve(self):
        while not self._stop:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._handle, args=(client,), daemon=True).start()

    @staticmethod
    def _read_request(connection):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(65536)
            if not chunk:
                return data
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(rest) < length:
            chunk = connection.recv(65536)
            if not chunk:
                break
            rest += chunk
        return head + b"\r\n\r\n" + rest

    @staticmethod
    def _closing(request):
        """The request with "Connection: close", so the server ends the connection after its answer."""
        head, _, body = request.partition(b"\r\n\r\n")
        lines = [line for line in head.split(b"\r\n") if not line.lower().startswith(b"connection:")]
        return b"\r\n".join(lines + [b"Connection: close"]) + b"\r\n\r\n" + body

    @staticmethod
    def _rewritten(answer, change):
        head, _, body = answer.partition(b"\r\n\r\n")
        lines = head.split(b"\r\n")
        assert not any(line.lower().startswith(b"transfer-encoding:") for line in lines), head
        body = change(body)
        lines = [line for line in lines if not line.lower().startswith(b"content-length:")]
        return b"\r\n".join(lines + [b"Content-Length: " + str(len(body)).encode()]) + b"\r\n\r\n" + body

    def _handle(self, client):
        with client:
            while True:
                request = self._read_request(client)
                if not request:
                    return
                with self._lock:
                    self.requests.append(request.split(b"\r\n")[0].decode("latin-1"))
                    fault = self.fail_at.get(len(self.requests))
                    method = self.requests[-1].split(" ")[0]
                    if not fault and method in self.fail_first:
                        fault = self.fail_first.pop(method)
                    line = self.requests[-1]
                    hook = self.before.pop(method, None)
                body = request.partition(b"\r\n\r\n")[2]
                if hook and hook(line, body):
                    with self._lock:
                        self.before.setdefault(method, hook)
                request = self._closing(request)
                if fault == "drop":
                    return
                if fault in ("500", "503", "412"):
                    client.sendall(f"HTTP/1.1 {fault} Injected\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                   .encode())
                    return
                with socket.create_connection(("127.0.0.1", self.target)) as server:
                    if fault == "lost":
                        server.sendall(request)
                        while server.recv(65536):
                            pass
                        return
                    server.sendall(request)
                    answer = b""
                    while True:
                        chunk = server.recv(65536)
                        if not chunk:
                            break
                        answer += chunk
                if method in self.rewrite:
                    answer = self._rewritten(answer, lambda answered: self.rewrite[method](body, answered))
                client.sendall(answer)
                return  # the server closes after each answer


# The name the tests of finding a collection know it by.
PrivateXandikosServer = XandikosServer
