// The address the clip preview plays a clip's bytes from. Kept apart from the panel so the choice can
// be checked without a page.

// WebKit plays no media address longer than this (64 Mi characters, measured): a data: address
// holds clips of up to about 48 MiB.
const longestAddress = 64 * 1024 * 1024;

// A data: address where one fits. WebKitGTK streams a blob: address through a 2 MiB ring buffer, and
// when the demuxer comes back to the start of the file after the buffer has wrapped, as it does on a
// busy machine, it reads bytes from 2 MiB on and gives up with "not supported". A data: address is
// read in place, with no such buffer; a longer clip can only go by blob: and may meet that fault.
export function mediaAddress(blob) {
  const length = `data:${blob.type};base64,`.length + 4 * Math.ceil(blob.size / 3);
  return length <= longestAddress ? dataAddress(blob) : Promise.resolve(URL.createObjectURL(blob));
}

function dataAddress(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}
