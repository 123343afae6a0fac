#!/usr/bin/env python3
"""Makes a throw-away certificate authority and server certificates for HTTPS tests.

    python3 server/testca.py DIR

writes into DIR (with the openssl command line, Debian package "openssl"):
    ca.crt, ca.key              the test authority (trust ca.crt in the client)
    server.crt, server.key      signed by it, for 127.0.0.1 and localhost
    wronghost.crt, wronghost.key  signed by it, for qortravel.invalid only
    other-ca.crt                an authority nobody trusts
    untrusted.crt, untrusted.key  signed by other-ca, for 127.0.0.1 and localhost
and prints DIR. Keys are P-256, so making them takes a fraction of a second;
the certificates are valid for two days. Nothing here is ever a real secret.
"""
import os
import subprocess
import sys

CURVE = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _authority(directory, name, subject):
    _openssl("req", "-x509", *CURVE, "-keyout", name + ".key", "-out", name + ".crt",
             "-days", "2", "-subj", subject,
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             "-addext", "subjectKeyIdentifier=hash", cwd=directory)


def _leaf(directory, name, ca, common_name, alt_names):
    _openssl("req", *CURVE, "-keyout", name + ".key", "-out", name + ".csr",
             "-subj", "/CN=" + common_name, cwd=directory)
    with open(os.path.join(directory, name + ".ext"), "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectKeyIdentifier=hash\n"
                "authorityKeyIdentifier=keyid,issuer\n"
                "subjectAltName=" + alt_names + "\n")
    _openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key",
             "-CAcreateserial", "-days", "2", "-sha256", "-extfile", name + ".ext",
             "-out", name + ".crt", cwd=directory)
    for leftover in (name + ".csr", name + ".ext"):
        os.remove(os.path.join(directory, leftover))


def make_test_authority(directory):
    os.makedirs(directory, exist_ok=True)
    _authority(directory, "ca", "/CN=QorTravel Test Authority")
    _leaf(directory, "server", "ca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost")
    _leaf(directory, "wronghost", "ca", "qortravel.invalid", "DNS:qortravel.invalid")
    _authority(directory, "other-ca", "/CN=Untrusted Test Authority")
    _leaf(directory, "untrusted", "other-ca", "127.0.0.1", "IP:127.0.0.1,DNS:localhost")
    return directory


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: testca.py DIR")
    print(make_test_authority(sys.argv[1]))
