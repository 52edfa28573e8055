#!/usr/bin/env node
/* SPDX-License-Identifier: GPL-3.0-or-later */
// The style sheets' format: js-beautify's CSS rules (Debian's node-js-beautify), two blanks of
// indentation, one declaration a line. Names each file that differs and fails; with --fix,
// formats them in place.
"use strict";

const fs = require("fs");
const beautify = require("/usr/share/nodejs/js-beautify");

const args = process.argv.slice(2);
const fix = args[0] === "--fix";
const files = fix ? args.slice(1) : args;
const options = {indent_size: 2, end_with_newline: true, newline_between_rules: true};
let differ = 0;
for (const file of files) {
  const text = fs.readFileSync(file, "utf8");
  const formatted = beautify.css(text, options);
  if (formatted === text) continue;
  if (fix) {
    fs.writeFileSync(file, formatted);
  } else {
    console.error(file + ": not formatted (scripts/check-format --fix formats it)");
    differ++;
  }
}
process.exit(differ ? 1 : 0);
