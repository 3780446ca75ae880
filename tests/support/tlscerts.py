"""Certificates for the tests' local https servers: a test certificate authority (ca.pem) and
certificates for 127.0.0.1 made at test time, shared by the link checker's and the update check's
fixture servers."""


def make_certificates(folder):
    """ca.pem, and (certificate, key) file pairs: good, self-signed, expired, wrong host."""
    import datetime
    import ipaddress
    import os
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    now = datetime.datetime.utcnow()
    day = datetime.timedelta(days=1)

    def name(cn):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])

    def build(key, cn, issuer_key, issuer, start, end, ca, san):
        b = (x509.CertificateBuilder().subject_name(name(cn)).issuer_name(issuer).public_key(key.public_key())
             .serial_number(x509.random_serial_number()).not_valid_before(start).not_valid_after(end)
             .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
        if san:
            b = b.add_extension(x509.SubjectAlternativeName(san), critical=False)
        return b.sign(issuer_key, hashes.SHA256())

    def write(path, data):
        with open(os.path.join(folder, path), "wb") as f:
            f.write(data)

    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca = build(ca_key, "Orvane test authority", ca_key, name("Orvane test authority"), now - day, now + 10 * day, True, None)
    write("ca.pem", ca.public_bytes(serialization.Encoding.PEM))
    local = [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    pairs = []
    for label, issuer_key, issuer, start, end, san in [
        ("good", ca_key, ca.subject, now - day, now + 10 * day, local),
        ("self", None, None, now - day, now + 10 * day, local),
        ("expired", ca_key, ca.subject, now - 10 * day, now - day, local),
        ("wrong", ca_key, ca.subject, now - day, now + 10 * day, [x509.DNSName("other.example")]),
    ]:
        key = ec.generate_private_key(ec.SECP256R1())
        cert = build(key, label, issuer_key or key, issuer or name(label), start, end, False, san)
        write(label + ".pem", cert.public_bytes(serialization.Encoding.PEM))
        write(label + ".key", key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                serialization.NoEncryption()))
        pairs.append((os.path.join(folder, label + ".pem"), os.path.join(folder, label + ".key")))
    return pairs
