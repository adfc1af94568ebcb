#!/usr/bin/python3
"""A real SMTP server for the mailer's tests (Debian's python3-aiosmtpd), on 127.0.0.1 and a free
port, which it prints as "PORT n" once it listens. It runs until it is killed.

Behaviours (one per server):
  default          STARTTLS (--cert/--key) required before anything else, then AUTH LOGIN
                   checked against --user/--password; every message is kept in --dir
  --auth-reply R   every AUTH is refused with the reply line R ("535 5.7.8 ...")
  --no-starttls    no TLS offered; AUTH is advertised and answered
                   "530 5.7.0 Must issue a STARTTLS command first"
  --drop-in-data   after "354" it reads one line of the message and closes the connection
  --silent         accepts connections and never says a word

In --dir: "connections" gets "open" and "closed" lines per connection; message N (from 1) is kept
as msg-N.eml (the bytes received) and described in msg-N.txt, one fact a line, after Python's own
MIME parser:
  mail-from ADDR | rcpt ADDR | header NAME: DECODED VALUE |
  part K CONTENT-TYPE CHARSET FILENAME  (each part's decoded bytes in msg-N-part-K.bin; "-" for none)
"""

import argparse
import asyncio
import email
import email.policy
import logging
import os
import socket
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--auth-reply")
    parser.add_argument("--no-starttls", action="store_true")
    parser.add_argument("--drop-in-data", action="store_true")
    parser.add_argument("--silent", action="store_true")
    return parser.parse_args()


ARGS = parse_arguments()
# Refused handshakes and dropped connections are what the tests make happen: no tracebacks.
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
warnings.simplefilter("ignore")


def note_connection(event):
    with open(os.path.join(ARGS.dir, "connections"), "a") as log:
        log.write(event + "\n")


def describe(number, envelope):
    raw = envelope.original_content
    stem = os.path.join(ARGS.dir, "msg-%d" % number)
    with open(stem + ".eml", "wb") as out:
        out.write(raw)
    message = email.message_from_bytes(raw, policy=email.policy.default)
    lines = ["mail-from " + envelope.mail_from]
    lines += ["rcpt " + rcpt for rcpt in envelope.rcpt_tos]
    for name, value in message.items():
        lines.append("header %s: %s" % (name, " ".join(str(value).split())))
    parts = list(message.iter_parts()) if message.is_multipart() else [message]
    for index, part in enumerate(parts):
        with open("%s-part-%d.bin" % (stem, index), "wb") as out:
            out.write(part.get_payload(decode=True) or b"")
        lines.append("part %d %s %s %s" % (index, part.get_content_type(),
                                            part.get_content_charset() or "-", part.get_filename() or "-"))
    # The description is written last, under a temporary name: once it exists, all is there.
    with open(stem + ".tmp", "w") as out:
        out.write("\n".join(lines) + "\n")
    os.rename(stem + ".tmp", stem + ".txt")


class Handler:
    received = 0  # messages over all connections

    async def handle_DATA(self, server, session, envelope):
        Handler.received += 1
        describe(Handler.received, envelope)
        return "250 2.0.0 OK queued"

    if ARGS.no_starttls:
        async def handle_AUTH(self, server, session, envelope, args):
            return "530 5.7.0 Must issue a STARTTLS command first"


def authenticate(server, session, envelope, mechanism, auth_data):
    if ARGS.auth_reply:
        return AuthResult(success=False, handled=False, message=ARGS.auth_reply)
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == ARGS.user
          and auth_data.password.decode() == ARGS.password)
    return AuthResult(success=ok, handled=False)


class Server(SMTP):
    def connection_made(self, transport):
        # STARTTLS makes the same connection "made" again, over TLS.
        if self._tls_protocol is None:
            note_connection("open")
        super().connection_made(transport)

    def connection_lost(self, error):
        note_connection("closed")
        super().connection_lost(error)

    async def smtp_DATA(self, arg):
        if not ARGS.drop_in_data or not self.envelope.rcpt_tos:
            return await super().smtp_DATA(arg)
        await self.push("354 End data with <CR><LF>.<CR><LF>")
        await self._reader.readline()
        self.transport.close()
        self._handler_coroutine.cancel()


class Silent(asyncio.Protocol):
    def connection_made(self, transport):
        note_connection("open")

    def connection_lost(self, error):
        note_connection("closed")


def make_server():
    if ARGS.silent:
        return Silent()
    tls = None
    if not ARGS.no_starttls:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(ARGS.cert, ARGS.key)
    return Server(Handler(), hostname="mail.test", tls_context=tls, require_starttls=tls is not None,
                  auth_required=tls is not None, auth_require_tls=tls is not None, authenticator=authenticate,
                  auth_exclude_mechanism=["PLAIN"], data_size_limit=None)


async def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    server = await asyncio.get_running_loop().create_server(make_server, sock=listener)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
