#!/usr/bin/env python3
"""Puts the page together: HTML, CSS, the page's script, and the worker (the
compiled core, its WebAssembly as base64, the worker's script and its two
helpers' scripts as text) as inert text the page starts from a Blob URL. The
Content-Security-Policy allows exactly these inline scripts and styles by
their hashes and no request of any kind.

The scripts are ES modules (web/*.mjs) so that Node tests and ESLint read
them as they are; each entry and the modules it imports become one classic
script here: every module a function run once, in the order of the imports,
its exports the names its importers take. Only the forms the modules use are
read: `import { a, b } from './x.mjs';` and `export` before a top-level
function, class or const.

usage: assemble.py PAGE.html PAGE.css SCRIPTS_DIR CORE.js CORE.wasm OUT.html [NOTICES...]
"""
import base64
import hashlib
import html as markup
import json
import os
import re
import sys

IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([\w.-]+\.mjs)';\s*$", re.MULTILINE)
EXPORT = re.compile(r"^export\s+(?:(?:async\s+)?function\*?|class|const|let)\s+([A-Za-z_$][\w$]*)",
                    re.MULTILINE)
REEXPORT = re.compile(r"^export\s*\{([^}]*)\};\s*$", re.MULTILINE)


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def names(text):
    return [n.strip() for n in text.split(",") if n.strip()]


def bundle(folder, entry):
    """The entry module and what it imports, as one script."""
    order, seen = [], set()

    def visit(name, path):
        if name in seen:
            return
        if name in path:
            sys.exit(f"assemble.py: {name} imports itself through {' -> '.join(path)}")
        text = open(os.path.join(folder, name), encoding="utf-8").read()
        for _, dep in IMPORT.findall(text):
            visit(dep, path + [name])
        seen.add(name)
        order.append((name, text))

    visit(entry, [])
    ident = lambda name: "module_" + re.sub(r"\W", "_", name)
    out = ["'use strict';", "(() => {"]
    for name, text in order:
        exported = EXPORT.findall(text) + [n for group in REEXPORT.findall(text) for n in names(group)]
        body = IMPORT.sub(lambda m: f"const {{ {', '.join(names(m.group(1)))} }} = {ident(m.group(2))};",
                          text)
        body = REEXPORT.sub("", body)
        body = re.sub(r"^export\s+", "", body, flags=re.MULTILINE)
        if re.search(r"^\s*(import|export)\b", body, re.MULTILINE):
            sys.exit(f"assemble.py: {name}: an import or export of a form this script does not read")
        out.append(f"// {name}\nconst {ident(name)} = (() => {{\n{body}\n"
                   f"return {{ {', '.join(exported)} }};\n}})();")
    out.append("})();")
    return "\n".join(out) + "\n"


def main():
    page, css, folder, core, wasm, out, *notices = sys.argv[1:]
    html = open(page, encoding="utf-8").read()
    css = open(css, encoding="utf-8").read()
    script = bundle(folder, "page.mjs")
    helpers = "".join(f"const {name} = {json.dumps(bundle(folder, module))};\n"
                      for name, module in (("READER_SOURCE", "reader.mjs"), ("SEALER_SOURCE", "sealer.mjs")))
    worker_text = (open(core, encoding="utf-8").read() + "\nconst VARNHOLT_WASM = '" +
                   base64.b64encode(open(wasm, "rb").read()).decode() + "';\n" + helpers +
                   bundle(folder, "worker.mjs"))
    for name, text in (("page.mjs", script), ("worker", worker_text), ("page.css", css)):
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
