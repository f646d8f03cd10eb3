#!/usr/bin/env python3
"""Puts the page together: HTML, CSS, the page's script, and the worker (the
compiled core, its WebAssembly as base64, and the worker's script) as inert
text the page starts from a Blob URL. The Content-Security-Policy allows
exactly these inline scripts and styles by their hashes and no request of any
kind.

usage: assemble.py PAGE.html PAGE.css PAGE.js WORKER.js CORE.js CORE.wasm OUT.html
"""
import base64
import html as markup
import os
import hashlib
import re
import sys


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main():
    page, css, script, worker, core, wasm, out, *notices = sys.argv[1:]
    html = open(page, encoding="utf-8").read()
    css = open(css, encoding="utf-8").read()
    script = open(script, encoding="utf-8").read()
    worker_text = (open(core, encoding="utf-8").read() + "\nconst VARNHOLT_WASM = '" +
                   base64.b64encode(open(wasm, "rb").read()).decode() + "';\n" +
                   open(worker, encoding="utf-8").read())
    for name, text in (("page.js", script), ("worker", worker_text), ("page.css", css)):
        if re.search(r"</(script|style)", text, re.IGNORECASE):
            sys.exit(f"assemble.py: {name} holds a closing tag and would end its element early")
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256(script)} 'wasm-unsafe-eval'",
        "worker-src blob:",
        f"style-src {sha256(css)}",
        "img-src data:",
        "connect-src 'none'",
        "form-action 'none'",
        "base-uri 'none'",
    ])
    licences = "".join(
        "<h3>" + markup.escape(os.path.basename(name)) + "</h3><pre>" +
        markup.escape(open(name, encoding="utf-8").read()) + "</pre>" for name in notices)
    replacements = {
        "@NOTICES@": ('<details id="licences"><summary>Licences</summary>' + licences +
                      "</details>") if notices else "",
        "@CSP@": csp,
        "@STYLE@": "<style>" + css + "</style>",
        "@WORKER@": '<script type="text/plain" id="worker-source">' + worker_text + "</script>",
        "@SCRIPT@": "<script>" + script + "</script>",
    }
    for key, value in replacements.items():
        if html.count(key) != 1:
            sys.exit(f"assemble.py: {page} must hold {key} exactly once")
        html = html.replace(key, value)
    with open(out, "w", encoding="utf-8") as f:
        f.write(html)


main()
