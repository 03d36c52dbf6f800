#!/usr/bin/python3
"""A hostile FTP server for the explorer's tests: one listing behaviour per run, on 127.0.0.1.

Usage: hostile_ftp_server.py MODE PORT_FILE LOG_FILE

It listens on a port the system chooses and writes the number to PORT_FILE once it listens. Every
command it receives is appended to LOG_FILE (the PASS line too: the tests check what an anonymous
login sends). MODE decides what MLSD of the root folder answers:
  endless    listing lines without end, as fast as the client takes them
  trickle    one byte every 0.4 s, without end
  hang       a few lines, then nothing: the data connection stays open, no end reply
  huge       five entries whose names are 100,000 bytes long
  markup     entries whose names look like HTML
  slow_sub   the root lists the folder "slow" and the file "a.txt"; MLSD inside "slow" hangs
  mute       no reply at all to a listing command (MLSD or NLST)
"""
import socket
import sys
import threading
import time

from hostile_listener import serve_forever

MODE, PORT_FILE, LOG_FILE = sys.argv[1], sys.argv[2], sys.argv[3]
MARKUP = ["<img src=no-such-picture-anywhere-here>stick", "<b>bold</b>", "a&amp;b <i>", "<a href=x>link</a>"]
log_lock = threading.Lock()


def log(line):
    with log_lock:
        with open(LOG_FILE, "a", encoding="utf-8", errors="replace") as f:
            f.write(line + "\n")


def listing_lines(folder):
    if MODE == "huge":
        return [b"type=file; " + (b"%d" % i) * 1 + b"n" * 100000 + b"\r\n" for i in range(5)]
    if MODE == "markup":
        lines = [("type=dir; " + MARKUP[0] + "\r\n").encode()]
        lines += [("type=file; " + name + "\r\n").encode() for name in MARKUP[1:]]
        return lines
    if MODE == "slow_sub" and folder == "/":
        return [b"type=dir; slow\r\n", b"type=file; a.txt\r\n"]
    return None


def send_listing(data, folder, control):
    """Returns True when the listing was completed (226 to send)."""
    lines = listing_lines(folder)
    if lines is not None:
        for line in lines:
            data.sendall(line)
        return True
    if MODE == "endless":
        chunk = b"".join(b"type=file; entry-%08d-padding-padding-padding\r\n" % i for i in range(2000))
        while True:
            data.sendall(chunk)
    if MODE == "trickle":
        while True:
            data.sendall(b"x")
            time.sleep(0.4)
    # hang, and slow_sub inside a folder: a start, then silence until the client gives up.
    data.sendall(b"type=file; first\r\n")
    while data.recv(1024):
        pass
    return False


def serve(conn):
    conn.settimeout(None)
    f = conn.makefile("rb")
    folder = "/"
    passive = None

    def reply(text):
        conn.sendall((text + "\r\n").encode())

    reply("220 hostile test server")
    try:
        for raw in f:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            log(line)
            word, _, arg = line.partition(" ")
            word = word.upper()
            if word == "USER":
                reply("331 password please")
            elif word == "PASS":
                reply("230 logged in")
            elif word in ("TYPE", "MODE", "STRU"):
                reply("200 ok")
            elif word == "PWD":
                reply('257 "/"')
            elif word == "CWD":
                folder = arg if arg.startswith("/") else folder.rstrip("/") + "/" + arg
                reply("250 ok")
            elif word == "EPSV":
                passive = socket.socket()
                passive.bind(("127.0.0.1", 0))
                passive.listen(1)
                reply("229 Entering extended passive mode (|||%d|)" % passive.getsockname()[1])
            elif word == "PASV":
                passive = socket.socket()
                passive.bind(("127.0.0.1", 0))
                passive.listen(1)
                port = passive.getsockname()[1]
                reply("227 Entering passive mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
            elif word in ("MLSD", "NLST", "LIST") and MODE == "mute":
                continue
            elif word in ("MLSD", "NLST", "LIST"):
                reply("150 here it comes")
                data, _ = passive.accept()
                passive.close()
                try:
                    done = send_listing(data, folder, conn)
                except OSError:
                    done = False
                    log("data connection closed by the client")
                data.close()
                if done:
                    reply("226 done")
            elif word == "QUIT":
                reply("221 bye")
                break
            else:
                reply("502 not here")
    except OSError:
        pass
    log("control connection closed")
    conn.close()


serve_forever(PORT_FILE, serve)
