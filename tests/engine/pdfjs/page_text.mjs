// Prints the text of a PDF file's first page as pdf.js reads it, opened with
// the password given: "pdf.js: <text>"; exit status 1 when it cannot open it.
//
//   node page_text.mjs FILE [PASSWORD]
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { readFileSync } from "node:fs";

const [file, password = ""] = process.argv.slice(2);
try {
  const data = new Uint8Array(readFileSync(file));
  const document = await getDocument({ data, password, verbosity: 0 }).promise;
  const content = await (await document.getPage(1)).getTextContent();
  console.log("pdf.js: " + content.items.map((item) => item.str).join(" "));
} catch (error) {
  console.log("pdf.js cannot open " + file + ": " + error.name + ": " + error.message);
  process.exit(1);
}
