#!/usr/bin/env python3
"""A local SMTP server for the mail tests.

usage: smtpsink.py OUTDIR MODE [USER PASSWORD CERT KEY]

MODE accept    stores every message
     reject    refuses every recipient
     silent    accepts connections and never answers
     tls-auth  requires STARTTLS and a login with USER and PASSWORD, then stores messages

Prints "PORT <n>" once it listens on 127.0.0.1 and ends when its standard input closes. Each
stored message becomes OUTDIR/<n>.json with the envelope, the headers, the HTML body and the
attachments (base64).
"""
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(message.get("From", "")),
            "to": str(message.get("To", "")),
            "cc": str(message.get("Cc", "")),
            "subject": str(message.get("Subject", "")),
            "html": "",
            "attachments": [],
        }
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                record["attachments"].append({
                    "filename": part.get_filename(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                })
            elif part.get_content_type() == "text/html":
                record["html"] = part.get_content()
        self.count += 1
        path = os.path.join(self.folder, "%04d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(path + ".part", path)
        return "250 OK"


class Refuse(Store):
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        return "550 5.1.1 Mailbox unavailable"


class Login:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == self.user \
            and auth_data.password == self.password
        return AuthResult(success=ok, handled=False)


async def silent(reader, writer):
    await reader.read()


def main():
    folder, mode = sys.argv[1], sys.argv[2]
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if mode == "silent":
        server = loop.run_until_complete(asyncio.start_server(silent, "127.0.0.1", 0))
    else:
        handler = Refuse(folder) if mode == "reject" else Store(folder)
        options = {}
        if mode == "tls-auth":
            user, password, cert, key = sys.argv[3:7]
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(cert, key)
            options = dict(tls_context=context, require_starttls=True,
                           authenticator=Login(user, password), auth_require_tls=True,
                           auth_required=True)
        server = loop.run_until_complete(loop.create_server(
            lambda: SMTP(handler, hostname="localhost", **options), "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def wait_for_end():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=wait_for_end, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
