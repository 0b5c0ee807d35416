#!/usr/bin/env python3
"""Computes the known answers in HandshakeTest.cpp and CryptoTest.cpp with an independent
implementation (Python's hashlib and hmac, and the 'cryptography' package), so the C++ code is
checked against something other than itself. Run by hand; prints the values."""
import hashlib
import hmac
import struct

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives import serialization


def h(*parts):
    return hashlib.blake2s(b"".join(parts)).digest()


def mac(key, data):
    return hashlib.blake2s(data, digest_size=16, key=key).digest()


def hm(key, data):
    return hmac.new(key, data, hashlib.blake2s).digest()


def kdf(n, key, data):
    t0 = hm(key, data)
    out, prev = [], b""
    for i in range(1, n + 1):
        prev = hm(t0, prev + bytes([i]))
        out.append(prev)
    return out


def pub(priv):
    return X25519PrivateKey.from_private_bytes(priv).public_key().public_bytes(
        serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def dh(priv, pub_):
    return X25519PrivateKey.from_private_bytes(priv).exchange(X25519PublicKey.from_public_bytes(pub_))


def aead(key, counter, plain, ad):
    return ChaCha20Poly1305(key).encrypt(b"\0" * 4 + struct.pack("<Q", counter), plain, ad)


def seq(n, start):
    return bytes((start + i) & 0xff for i in range(n))


print("hmac(00..1f, 'WireGuard')", hm(seq(32, 0), b"WireGuard").hex())
print("hmac(80 x 0xaa, 'abc')", hm(b"\xaa" * 80, b"abc").hex())
for n, out in ((1, kdf(1, seq(32, 0), b"")), (2, kdf(2, seq(32, 0), seq(32, 0x20))),
               (3, kdf(3, seq(32, 0x40), seq(32, 0x60)))):
    print("kdf%d" % n, [o.hex() for o in out])
print("mac(key 00..1f, '')", mac(seq(32, 0), b"").hex())
print("mac(key 00..0f, 00..40)", mac(seq(16, 0), seq(65, 0)).hex())

construction = b"Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s"
identifier = b"WireGuard v1 zx2c4 Jason@zx2c4.com"
ck0 = h(construction)
h0 = h(ck0, identifier)
print("initial chaining key", ck0.hex())
print("initial hash", h0.hex())

# A fixed initiation.
si_priv = bytes([0x48] + [0x11] * 30 + [0x51])
sr_priv = bytes([0x58] + [0x22] * 30 + [0x61])
ei_priv = bytes([0x68] + [0x33] * 30 + [0x71])
sr_pub = pub(sr_priv)
si_pub = pub(si_priv)
sender = 0x01020304
timestamp = bytes.fromhex("400000006553f100") + bytes.fromhex("1f000000")
ck, hh = ck0, h(h0, sr_pub)
ei_pub = pub(ei_priv)
ck = kdf(1, ck, ei_pub)[0]
hh = h(hh, ei_pub)
ck, k = kdf(2, ck, dh(ei_priv, sr_pub))
enc_static = aead(k, 0, si_pub, hh)
hh = h(hh, enc_static)
ck, k = kdf(2, ck, dh(si_priv, sr_pub))
enc_ts = aead(k, 0, timestamp, hh)
hh = h(hh, enc_ts)
msg = struct.pack("<I", 1) + struct.pack("<I", sender) + ei_pub + enc_static + enc_ts
mac1 = mac(h(b"mac1----", sr_pub), msg)
msg += mac1 + b"\0" * 16
print("initiator private", si_priv.hex())
print("responder private", sr_priv.hex())
print("ephemeral private", ei_priv.hex())
print("initiation", msg.hex())
