#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for tests, with a throwaway certificate authority.

    smtp_server.py --dir DIR [--certs CERTS] --mode MODE --user USER --password PASSWORD

CERTS (DIR when not given) keeps the CA (ca.pem) and the servers' keys and certificates, made with openssl
on first use, so that several servers of one test run share them. DIR receives every accepted message as
NNN.eml beside NNN.json (envelope sender and recipients); successful logins are appended to logins.txt.
Once listening, the server prints "PORT <n>" on a line of its own.

Modes:
  starttls     STARTTLS offered and required, AUTH (PLAIN, LOGIN) required after it
  plain        no STARTTLS at all
  implicit     TLS from the first byte (a port for implicit TLS)
  wrong-host   like starttls, but the certificate is for another host name
  no-auth      STARTTLS, but no AUTH offered and none required
  auth-busy    like starttls, but every AUTH is refused for now (454)
  untrusted    like starttls, but the certificate is signed by an authority the client is not told to trust

In every mode a recipient whose local part is "reddet" is refused with "550 5.1.1 Alici yok".
"""

import argparse
import asyncio
import json
import os
import socket
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder, host, ca="ca"):
    """The CA once per folder; one server certificate per host name and CA, signed by it."""
    if not os.path.exists(os.path.join(folder, f"{ca}.pem")):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", f"{ca}.key", "-out", f"{ca}.pem", "-days", "2", "-subj", f"/CN=Kuvelta Test CA {ca}",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    key, cert = f"{host}-{ca}.key", f"{host}-{ca}.pem"
    if not os.path.exists(os.path.join(folder, cert)):
        with open(os.path.join(folder, f"{host}.ext"), "w") as ext:
            ext.write(f"subjectAltName=DNS:{host}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", key, "-out", f"{host}-{ca}.csr", "-subj", f"/CN={host}", cwd=folder)
        openssl("x509", "-req", "-in", f"{host}-{ca}.csr", "-CA", f"{ca}.pem", "-CAkey", f"{ca}.key",
                "-CAcreateserial",
                "-out", cert, "-days", "2", "-extfile", f"{host}.ext", cwd=folder)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(folder, cert), os.path.join(folder, key))
    return context


class Handler:
    def __init__(self, folder, no_auth):
        self.folder = folder
        self.no_auth = no_auth
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        if self.no_auth:
            responses = [r for r in responses if "AUTH" not in r]
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0] == "reddet":
            return "550 5.1.1 Alici yok"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%03d" % self.count)
        with open(stem + ".eml", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        with open(stem + ".json", "w") as out:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, out)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--certs")
    parser.add_argument("--mode", default="starttls",
                        choices=["starttls", "plain", "implicit", "wrong-host", "no-auth", "auth-busy", "untrusted"])
    parser.add_argument("--user", default="kullanici@localhost")
    parser.add_argument("--password", default="gizli")
    args = parser.parse_args()

    folder = args.dir
    os.makedirs(folder, exist_ok=True)
    certs = args.certs or folder
    os.makedirs(certs, exist_ok=True)
    context = make_certificates(certs, "other.example" if args.mode == "wrong-host" else "localhost",
                                "untrusted-ca" if args.mode == "untrusted" else "ca")

    def authenticator(server, session, envelope, mechanism, auth_data):
        if args.mode == "auth-busy":
            return AuthResult(success=False, handled=False, message="454 4.7.0 Gecici olarak giris yapilamiyor")
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode() and auth_data.password == args.password.encode())
        if ok:
            with open(os.path.join(folder, "logins.txt"), "a") as out:
                out.write(mechanism + "\n")
        return AuthResult(success=ok, handled=False)

    handler = Handler(folder, args.mode == "no-auth")
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        if args.mode == "plain":
            return SMTP(handler, hostname="localhost", authenticator=authenticator, auth_required=True,
                        auth_require_tls=False, loop=loop)
        if args.mode == "no-auth":
            return SMTP(handler, hostname="localhost", tls_context=context, require_starttls=True, loop=loop)
        if args.mode == "implicit":
            return SMTP(handler, hostname="localhost", authenticator=authenticator, auth_required=True, loop=loop)
        return SMTP(handler, hostname="localhost", tls_context=context, require_starttls=True,
                    authenticator=authenticator, auth_required=True, auth_require_tls=True, loop=loop)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    server = loop.run_until_complete(
        loop.create_server(factory, sock=listener, ssl=context if args.mode == "implicit" else None))
    print("PORT %d" % listener.getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    import warnings
    warnings.simplefilter("ignore")
    sys.exit(main())
