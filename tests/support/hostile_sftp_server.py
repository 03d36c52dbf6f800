#!/usr/bin/python3
"""A hostile SFTP server (paramiko) for the explorer's tests, on 127.0.0.1.

Usage: hostile_sftp_server.py MODE PORT_FILE USER < PASSWORD

It listens on a port the system chooses and writes the number to PORT_FILE once it listens. USER
logs in with the password read from standard input. MODE decides what every folder lists:
  endless    entries without end
  huge       five entries whose names are 100,000 bytes long
  hang       no answer at all to opening a folder
"""
import os
import sys
import time

import paramiko

from hostile_listener import serve_forever

MODE, PORT_FILE, USER = sys.argv[1:4]
PASSWORD = sys.stdin.read()
HOST_KEY = paramiko.ECDSAKey.generate()


def attributes(name):
    attr = paramiko.SFTPAttributes()
    attr.filename = name
    attr.st_mode = 0o100644
    attr.st_size = 0
    return attr


class EndlessEntries(list):
    """Answers the server's slicing of its file list with a new batch every time, without end."""

    def __init__(self):
        super().__init__()
        self.count = 0

    def __getitem__(self, part):
        if part.start:  # the rest after a batch: still endless
            return self
        batch = [attributes("entry-%09d" % (self.count + i)) for i in range(16)]
        self.count += 16
        return batch

    def __len__(self):
        return 16


class Sftp(paramiko.SFTPServerInterface):
    def list_folder(self, path):
        if MODE == "hang":
            time.sleep(3600)
        if MODE == "endless":
            return EndlessEntries()
        return [attributes(("%d" % i) + "n" * 100000) for i in range(5)]

    def stat(self, path):
        attr = attributes(os.path.basename(path) or "/")
        attr.st_mode = 0o040755
        return attr

    lstat = stat

    def canonicalize(self, path):
        return path if path.startswith("/") else "/" + path


class Server(paramiko.ServerInterface):
    def check_auth_password(self, username, password):
        ok = username == USER and password == PASSWORD
        return paramiko.AUTH_SUCCESSFUL if ok else paramiko.AUTH_FAILED

    def get_allowed_auths(self, username):
        return "password"

    def check_channel_request(self, kind, chanid):
        return paramiko.OPEN_SUCCEEDED if kind == "session" else paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


def serve(conn):
    transport = paramiko.Transport(conn)
    transport.add_server_key(HOST_KEY)
    transport.set_subsystem_handler("sftp", paramiko.SFTPServer, Sftp)
    try:
        transport.start_server(server=Server())
        while transport.is_active():
            transport.join(1)
    except Exception:
        pass


serve_forever(PORT_FILE, serve)
