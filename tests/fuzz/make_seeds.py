#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ beside this script.

Run it again after changing a seed here; the files it writes are committed. Addresses are
documentation ones (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def checksum(data: bytes) -> int:
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def addr(text: str) -> bytes:
    return bytes(int(p) for p in text.split("."))


def icmp(type_: int, code: int, rest: bytes, body: bytes) -> bytes:
    msg = bytes([type_, code, 0, 0]) + rest + body
    return msg[:2] + struct.pack("!H", checksum(msg)) + msg[4:]


def echo(type_: int, ident: int, seq: int, data: bytes) -> bytes:
    return icmp(type_, 0, struct.pack("!HH", ident, seq), data)


def ip(payload: bytes, src: str, dst: str, proto: int = 1, options: bytes = b"", total=None) -> bytes:
    ihl = 5 + len(options) // 4
    total = 20 + len(options) + len(payload) if total is None else total
    hdr = struct.pack("!BBHHHBBH4s4s", 0x40 | ihl, 0, total, 0x1234, 0, 64, proto, 0, addr(src), addr(dst))
    hdr += options
    hdr = hdr[:10] + struct.pack("!H", checksum(hdr)) + hdr[12:]
    return hdr + payload


US = "192.0.2.10"
TARGET = "203.0.113.7"
ROUTER = "198.51.100.1"
TOKEN = bytes.fromhex("8f3ac2d4e5f60718")
DATA32 = TOKEN + bytes(24)
REQUEST = echo(8, 0x4a21, 0x0102, DATA32)
REQUEST_BIG = echo(8, 0x4a21, 0x0103, TOKEN + bytes(1464))
OPTIONS_RR = bytes([7, 11, 4]) + bytes(8) + bytes([1])  # record route, padded with a NOP
OPTIONS_MAX = bytes([1]) * 40


def quoted(request: bytes, length: int, options: bytes = b"") -> bytes:
    """Our request as a router quotes it: its IP header and the first length bytes after it."""
    return ip(request, US, TARGET, options=options)[: 20 + len(options) + length]


def icmp_seeds():
    udp = struct.pack("!HHHH", 40000, 33434, 40, 0) + bytes(32)
    return {
        "echo-reply": echo(0, 0x4a21, 0x0102, DATA32),
        "echo-reply-empty": echo(0, 0x4a21, 0x0102, b""),
        "echo-reply-large": echo(0, 0x4a21, 0x0103, TOKEN + bytes(1464)),
        "echo-reply-other-seq": echo(0, 0x4a21, 0x0999, DATA32),
        "time-exceeded-8": icmp(11, 0, bytes(4), quoted(REQUEST, 8)),
        "time-exceeded-16": icmp(11, 0, bytes(4), quoted(REQUEST, 16)),
        "time-exceeded-full": icmp(11, 0, bytes(4), quoted(REQUEST, len(REQUEST))),
        "time-exceeded-options": icmp(11, 0, bytes(4), quoted(REQUEST, 40, OPTIONS_RR)),
        "time-exceeded-options-max": icmp(11, 0, bytes(4), quoted(REQUEST, 8, OPTIONS_MAX)),
        "time-exceeded-reassembly": icmp(11, 1, bytes(4), quoted(REQUEST, 8)),
        "unreachable-host": icmp(3, 1, bytes(4), quoted(REQUEST, 8)),
        "unreachable-port": icmp(3, 3, bytes(4), quoted(REQUEST, 28)),
        "unreachable-frag-needed": icmp(3, 4, struct.pack("!HH", 0, 1400), quoted(REQUEST_BIG, 576)),
        "unreachable-prohibited": icmp(3, 13, bytes(4), quoted(REQUEST, 8)),
        "parameter-problem": icmp(12, 0, bytes([20, 0, 0, 0]), quoted(REQUEST, 8, OPTIONS_RR)),
        "source-quench": icmp(4, 0, bytes(4), quoted(REQUEST, 8)),
        # Not ours: a quoted UDP probe, a quoted echo reply, other ICMP types.
        "foreign-udp-quoted": icmp(11, 0, bytes(4), ip(udp, US, TARGET, proto=17)[:28]),
        "foreign-reply-quoted": icmp(3, 1, bytes(4), quoted(echo(0, 1, 2, DATA32), 8)),
        "foreign-echo-request": echo(8, 0x4a21, 0x0102, DATA32),
        "foreign-timestamp": icmp(13, 0, struct.pack("!HH", 7, 8), bytes(12)),
        "foreign-redirect": icmp(5, 1, addr(ROUTER), quoted(REQUEST, 8)),
        # Truncated: short header, quote cut inside the IP header and inside the request.
        "truncated-header": echo(0, 0x4a21, 0x0102, b"")[:5],
        "truncated-quote-ip": icmp(11, 0, bytes(4), quoted(REQUEST, 8))[:8 + 12],
        "truncated-quote-request": icmp(11, 0, bytes(4), quoted(REQUEST, 8))[:8 + 20 + 5],
        "truncated-options": icmp(11, 0, bytes(4), quoted(REQUEST, 8, OPTIONS_MAX))[:8 + 40],
        "bad-quoted-version": icmp(11, 0, bytes(4), b"\x65" + quoted(REQUEST, 8)[1:]),
        "bad-quoted-ihl": icmp(11, 0, bytes(4), b"\x44" + quoted(REQUEST, 8)[1:]),
    }


def raw_seeds():
    seeds = {}
    for name, msg in icmp_seeds().items():
        if name.startswith(("echo-reply", "foreign-echo", "foreign-timestamp")):
            src = TARGET
        else:
            src = ROUTER
        seeds[name] = ip(msg, src, US)
    reply = echo(0, 0x4a21, 0x0102, DATA32)
    seeds["ip-options"] = ip(reply, TARGET, US, options=OPTIONS_RR)
    seeds["ip-padding"] = ip(reply, TARGET, US) + b"\xee" * 18  # link-layer padding past the total length
    seeds["ip-total-short"] = ip(reply, TARGET, US, total=19)
    seeds["ip-total-long"] = ip(reply, TARGET, US, total=4000)
    seeds["ip-not-icmp"] = ip(reply, TARGET, US, proto=17)
    seeds["ip-version6"] = b"\x60" + ip(reply, TARGET, US)[1:]
    seeds["ip-ihl-past-end"] = b"\x4f" + ip(b"", TARGET, US)[1:]
    seeds["ip-truncated"] = ip(reply, TARGET, US)[:19]
    return seeds


INI_SEEDS = {
    "settings": "[Options]\nTimeout=4000\nPacketSize=32\nHostName=\"  spaced  \"\n\n[Window]\nLeft=10\nTop=20\n",
    "crlf": "[Options]\r\nTimeout=4000\r\n; comment=1\r\n\r\n[Hosts]\r\nHost0=203.0.113.7\r\n",
    "no-final-newline": "[a]\nkey = value",
    "duplicates": "[S]\nk=1\nK=2\n[s]\nk=3\n",
    "odd-lines": "key before any section=1\n[ unclosed\n  x=  1  \n[]\n=empty key\n[x]y]\nz\n",
    "nul-and-quotes": "[N]\nv=ab\0cd\nq=\"\"\nr=\"\n\tt\t=\t\"in\"\t\n",
    "long-value": "[L]\nv=" + "x" * 300 + "\nw=\"" + "y" * 270 + "\"\n",
    "blank-lines": "\n\n[B]\n\nk=v\n\n\n[C]\n",
    "empty": "",
}

ROW_SEEDS = {
    "trace-row": "\x00\x20" + "1\t203.0.113.1\thost.example\t12 ms\t0%\t4/4\t1/3\n",
    "tab-runs": "\x00\x05" + "\t\ta\t\t\tb\t",
    "utf8": "\x00\x0a" + "h\u00e9llo \u20ac\U0001F600 w\u00f6rld\tn\u00e4me",
    "nine-fields": "\x01\x03" + "\t".join("f%d" % i for i in range(9)),
    "long-cell": "\x00\x00" + "\u00e9" * 200 + "\t" + "z" * 300,
    "bad-utf8": "\x01\x00" + "a\udcff\udc80\udc80b",  # the bytes FF 80 80: no UTF-8
}

REPORT_SEEDS = {
    "header": "12|support@example.net|This report explains...\r\n1\t203.0.113.1\n",
    "no-recipient": "7||body text",
    "no-header": "just text without a bar",
    "one-bar": "3|recipient only",
    "big-figure": "99999999999999999999|x|y",
    "letters-in-figure": "1a2|r|b|more|bars",
    "reverse-name": "host-1.dsl.provider.example.",
    "reverse-bad": "a..b.example",
}

HOSTBOX_SEEDS = {
    "server": "Myrefall Europe (eu.game.example),1",
    "server-negative": "Myrefall West ( us-w.game.example ),-8\nMyrefall East (us-e.game.example),-5\nTyped host",
    "no-close": "Label (203.0.113.7",
    "nested": "((a)b)",
    "plain": "203.0.113.7",
    "big-offset": "S (h),+99999999999999\nT (h2),  -70000\nU (h3),13\nV (h4),14",
    "case": "HOST.example\nhost.EXAMPLE\nhost.example",
}

WHOIS_SEEDS = {
    "reply-lf": "Domain Name: EXAMPLE.NET\nRegistrar: Example\n\n>>> Last update <<<\n",
    "reply-crlf": "Domain Name: EXAMPLE.NET\r\nStatus: active\r\n",
    "cr-runs": "a\r\r\r\nb\r\rc\r",
    "nul": "before\0after\n",
    "name": "host.dsl.provider.example.",
    "dots": "..",
    "cr-flood": "\r" * 4000 + "x",  # once took time in the square of its length
}


US6 = "2001:db8:ffff::1"
TARGET6 = "2001:db8::cb00:707"
REQUEST6 = echo(128, 0x4a21, 0x0102, DATA32)
REQUEST6_BIG = echo(128, 0x4a21, 0x0103, TOKEN + bytes(1464))


def addr6(text: str) -> bytes:
    import ipaddress
    return ipaddress.IPv6Address(text).packed


def ip6(payload: bytes, src: str, dst: str, next_header: int = 58, ext: bytes = b"") -> bytes:
    """An IPv6 packet; ext is a chain of extension headers already linked to payload's type."""
    return struct.pack("!IHBB16s16s", 0x60000000, len(ext) + len(payload), next_header, 64,
                       addr6(src), addr6(dst)) + ext + payload


def quoted6(request: bytes, limit: int = 1232, next_header: int = 58, ext: bytes = b"") -> bytes:
    """Our request as an IPv6 router quotes it: as much as keeps the error within 1280 bytes."""
    return ip6(request, US6, TARGET6, next_header, ext)[:limit]


def icmp6_seeds():
    hop_by_hop = bytes([58, 0]) + bytes([1, 4, 0, 0, 0, 0])      # PadN to 8 bytes
    fragment_first = bytes([58, 0, 0, 0, 0, 0, 0x12, 0x34])
    fragment_later = bytes([58, 0, 0x05, 0x00, 0, 0, 0x12, 0x34])
    udp = struct.pack("!HHHH", 32768, 33434, 40, 0) + bytes(32)
    return {
        "v6-echo-reply": echo(129, 0x4a21, 0x0102, DATA32),
        "v6-echo-reply-empty": echo(129, 0x4a21, 0x0102, b""),
        "v6-time-exceeded": icmp(3, 0, bytes(4), quoted6(REQUEST6)),
        "v6-time-exceeded-8": icmp(3, 0, bytes(4), quoted6(REQUEST6, 48)),
        "v6-reassembly": icmp(3, 1, bytes(4), quoted6(REQUEST6)),
        "v6-no-route": icmp(1, 0, bytes(4), quoted6(REQUEST6)),
        "v6-prohibited": icmp(1, 1, bytes(4), quoted6(REQUEST6)),
        "v6-beyond-scope": icmp(1, 2, bytes(4), quoted6(REQUEST6)),
        "v6-address-unreachable": icmp(1, 3, bytes(4), quoted6(REQUEST6)),
        "v6-port-unreachable": icmp(1, 4, bytes(4), quoted6(REQUEST6)),
        "v6-policy": icmp(1, 5, bytes(4), quoted6(REQUEST6)),
        "v6-reject-route": icmp(1, 6, bytes(4), quoted6(REQUEST6)),
        "v6-source-routing": icmp(1, 7, bytes(4), quoted6(REQUEST6)),
        "v6-packet-too-big": icmp(2, 0, struct.pack("!I", 1280), quoted6(REQUEST6_BIG)),
        "v6-parameter-problem": icmp(4, 0, struct.pack("!I", 6), quoted6(REQUEST6)),
        "v6-next-header": icmp(4, 1, struct.pack("!I", 40), quoted6(REQUEST6)),
        "v6-hop-by-hop": icmp(3, 0, bytes(4), quoted6(REQUEST6, next_header=0, ext=hop_by_hop)),
        "v6-fragment-first": icmp(3, 1, bytes(4), quoted6(REQUEST6, next_header=44, ext=fragment_first)),
        # Not ours: a later fragment, a quoted UDP probe, a quote cut inside its header.
        "v6-fragment-later": icmp(3, 1, bytes(4), quoted6(REQUEST6, next_header=44, ext=fragment_later)),
        "v6-udp-quoted": icmp(1, 4, bytes(4), ip6(udp, US6, TARGET6, next_header=17)),
        "v6-truncated-quote": icmp(3, 0, bytes(4), quoted6(REQUEST6, 44)),
        "v6-neighbour-solicitation": icmp(135, 0, bytes(4), addr6(TARGET6)),
    }


def dns_question(name: str, qtype: int = 16) -> bytes:
    labels = b"".join(bytes([len(part)]) + part.encode() for part in name.split("."))
    return labels + b"\0" + struct.pack("!HH", qtype, 1)


def dns_answer(name: str, rdatas: list, rcode: int = 0) -> bytes:
    head = struct.pack("!HHHHHH", 0x1234, 0x8580 | rcode, 1, len(rdatas), 0, 0)
    body = dns_question(name)
    for rdata in rdatas:
        body += struct.pack("!HHHIH", 0xC00C, 16, 1, 300, len(rdata)) + rdata
    return head + body


def txt(*strings: str) -> bytes:
    return b"".join(bytes([len(s)]) + s.encode() for s in strings)


ORIGIN_NAME = "10.2.0.192.origin.asn.cymru.com"
OWNER_SEEDS = {
    "answer": dns_answer(ORIGIN_NAME, [txt("64500 | 192.0.2.0/24 | US | arin | 2006-01-01")]),
    "answer-split": dns_answer(ORIGIN_NAME, [txt("64500 64501 | 192.0.2.0/24", " | US | arin | ")]),
    "answer-two-prefixes": dns_answer(ORIGIN_NAME, [txt("64496 | 192.0.0.0/16 | US | arin | "),
                                                    txt("64500 | 192.0.2.0/24 | US | arin | 2006-01-01")]),
    "nxdomain": dns_answer(ORIGIN_NAME, [], rcode=3),
    "overrun": dns_answer(ORIGIN_NAME, [bytes([200]) + b"64500"]),
    "origin-text": "64502 64500 | 192.0.2.0/24 | US | arin | 2006-01-01",
    "origin6-text": "64500 | 2001:db8::/32 | DE | ripencc | 2010-05-01",
    "name-text": "64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US",
    "name-country-text": "64501 | US | arin | 2006-01-01 | EXAMPLE2, US",
}


def write(target: str, seeds: dict):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for name, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("utf-8", "surrogateescape")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    write("IcmpDatagramFuzz", {**icmp_seeds(), **icmp6_seeds()})
    write("IcmpRawFuzz", raw_seeds())
    write("IniFileFuzz", INI_SEEDS)
    write("RowTextFuzz", ROW_SEEDS)
    write("ReportFuzz", REPORT_SEEDS)
    write("HostBoxFuzz", HOSTBOX_SEEDS)
    write("WhoisLineEndFuzz", WHOIS_SEEDS)
    write("OwnerRecordsFuzz", OWNER_SEEDS)


if __name__ == "__main__":
    main()
