"""A machine of piptub's tests: a folder for the work file JOB.DAT and a home
of its own (~/.netrc, the sync's state), both removed by close()."""
import os
import tempfile


class WorkMachine:
    def __init__(self, prefix, netrc=None):
        self._folder = tempfile.TemporaryDirectory(prefix=prefix)
        self.folder = os.path.join(self._folder.name, "work")
        self.home = os.path.join(self._folder.name, "home")
        os.makedirs(self.folder)
        os.makedirs(self.home)
        if netrc is not None:
            self.write_netrc(netrc)

    def write_netrc(self, text):
        path = os.path.join(self.home, ".netrc")
        with open(path, "w") as netrc:
            netrc.write(text)
        os.chmod(path, 0o600)

    def close(self):
        self._folder.cleanup()

    @property
    def path(self):
        return os.path.join(self.folder, "JOB.DAT")

    def write(self, *records):
        with open(self.path, "wb") as work:
            work.write(b"".join(records))

    def bytes(self):
        with open(self.path, "rb") as work:
            return work.read()

    def environment(self):
        """What piptub runs with: a plain path, UTF-8, UTC and this home."""
        return {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TZ": "UTC", "HOME": self.home}
