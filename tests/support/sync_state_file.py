"""The sync's state file as the tests read and change it: text lines after a
heading, ended by a line with the length of all before it and its checksum
(FNV-1a, 64 bits, of the length as 8 bytes little-endian and the bytes)."""
import os


def checksum(body):
    value = 0xcbf29ce484222325
    for byte in len(body).to_bytes(8, "little") + body:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def rewrite(path, change):
    """Gives the state file at `path` the body change(body) returns, whole."""
    with open(path, "rb") as file:
        text = file.read()
    body = change(text[:text.rstrip(b"\n").rfind(b"\n") + 1].decode())
    data = body.encode()
    with open(path, "wb") as file:
        file.write(data + f"end\t{len(data)}\t{checksum(data)}\n".encode())


def copies(folder):
    """The state files in a state folder: each state and its copy."""
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)) if os.path.isdir(folder) else []
