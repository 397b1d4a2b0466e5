#!/usr/bin/env python3
"""Compares two card folders page by page where pages are in use.

Usage: compare-pages-in-use.py FOLDER_A FOLDER_B

For each store file of FOLDER_A (card.dat, notepad.dat, the .ndx files) the file of the same
name in FOLDER_B must hold the same header page, the same bitmap pages and the same bytes in
every page in use (a node whose bit is set; the pages of a record whose bit is set), and have
the same length. Pages not in use (nodes and records given up, the zero pages a bitmap leaves
below it when it moves up) may differ. Every other file of the folders (exports, the import
folder's files) must be the same to the byte. Exit status 0 when everything agrees, else 1
with the first disagreement of each file on stderr.
"""
import os
import struct
import sys

PAGE = 512


def i32(b, at):
    return struct.unpack_from("<i", b, at)[0]


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def page(b, n):
    return b[n * PAGE:(n + 1) * PAGE]


def bit_set(b, first, n):
    k = n - 1
    at = (first + k // 4096) * PAGE + (k % 4096) // 8
    return at < len(b) and (b[at] >> (7 - k % 8)) & 1


def pages_in_use(b):
    """The page numbers whose bytes carry the file: header, bitmap, pages in use."""
    first, last = i32(b, 267), i32(b, 271)
    used = {0} | set(range(first, last + 1))
    if b[275] == 0:  # index file: node n is page n
        for n in range(1, first):
            if bit_set(b, first, n):
                used.add(n)
    else:  # data file: the pages of record r
        length, per_page, ppr = u16(b, 276), u16(b, 278), u16(b, 280)
        small = length < PAGE
        for r in range(1, (last - first + 1) * 4096 + 1):
            if not bit_set(b, first, r):
                continue
            p = (r - 1) // per_page + 1 if small else (r - 1) * ppr + 1
            if p >= first:
                break
            used.update(range(p, p + (1 if small else ppr)))
    return used


def compare_store_file(a, b):
    if len(a) != len(b):
        return f"lengths {len(a)} and {len(b)}"
    if a[:PAGE] != b[:PAGE]:
        return "the headers differ"
    for n in sorted(pages_in_use(a)):
        if page(a, n) != page(b, n):
            return f"page {n} (in use) differs"
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    left, right = sys.argv[1], sys.argv[2]
    bad = 0
    for root, _, files in os.walk(left):
        for name in sorted(files):
            pa = os.path.join(root, name)
            pb = os.path.join(right, os.path.relpath(pa, left))
            if not os.path.exists(pb):
                print(f"{pb}: missing", file=sys.stderr)
                bad += 1
                continue
            with open(pa, "rb") as fa, open(pb, "rb") as fb:
                a, b = fa.read(), fb.read()
            store = name.endswith(".ndx") or name in ("card.dat", "notepad.dat")
            if store and len(a) >= PAGE:
                problem = compare_store_file(a, b)
            else:
                problem = None if a == b else "bytes differ"
            if problem:
                print(f"{pa}: {problem}", file=sys.stderr)
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
