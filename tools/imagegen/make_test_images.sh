#!/usr/bin/env bash
# Makes the codec test images in <folder> from imagegen's sources with Debian's encoders, and
# the reference pixels of each with Debian's decoders. Usage: make_test_images.sh <imagegen>
# <folder> <width> <height>
set -euo pipefail
gen=$1 dir=$2 w=$3 h=$4
mkdir -p "$dir"
cd "$dir"
"$gen" . "$w" "$h"

cjpeg -quality 90 -outfile base.jpg rgb.ppm
cjpeg -progressive -outfile progressive.jpg rgb.ppm
cjpeg -arithmetic -outfile arithmetic.jpg rgb.ppm
cjpeg -grayscale -outfile gray.jpg rgb.ppm
cjpeg -restart 1 -outfile restart.jpg rgb.ppm
jpegtran -progressive -optimize -outfile transcoded.jpg base.jpg
for f in base progressive arithmetic gray restart transcoded; do
  djpeg -pnm -outfile "$f.jpg.pnm" "$f.jpg"
done

opj_compress -i rgb.ppm -o rgb.jp2 >/dev/null
opj_compress -i gray.pgm -o gray.jp2 >/dev/null
opj_compress -i graya8.raw -o graya.jp2 -F "$w,$h,2,8,u" >/dev/null
opj_compress -i rgba8.raw -o rgba.jp2 -F "$w,$h,4,8,u" >/dev/null
opj_compress -i gray4.raw -o gray4.jp2 -F "$w,$h,1,4,u" >/dev/null
opj_compress -i rgb12.raw -o rgb12.jp2 -F "$w,$h,3,12,u" >/dev/null
# The first plane of the 12-bit samples read as one 16-bit gray plane.
opj_compress -i rgb12.raw -o gray16.jp2 -F "$w,$h,1,16,u" >/dev/null 2>&1
opj_compress -i signed8.raw -o signed.jp2 -F "$w,$h,1,8,s" >/dev/null
opj_compress -i yuv420.raw -o subsampled.jp2 -F "$w,$h,3,8,u@1x1:2x2:2x2" >/dev/null
opj_compress -i rgb.ppm -o tiled.jp2 -t 32,32 >/dev/null
opj_compress -i rgb.ppm -o lossy.jp2 -I -r 20 >/dev/null
opj_compress -i rgb.ppm -o bare.j2k >/dev/null
# A bare code stream under the JP2 file's extension.
cp bare.j2k bare_named.jp2
for f in rgb gray graya rgba gray4 rgb12 gray16 signed subsampled tiled lossy; do
  opj_decompress -i "$f.jp2" -o "$f.jp2.pgx" >/dev/null
done
opj_decompress -i bare.j2k -o bare.j2k.pgx >/dev/null
# PNGs written by another program: 8-bit RGBA, gray with alpha, 16-bit RGB.
for f in rgba graya rgb12; do
  opj_decompress -i "$f.jp2" -o "$f.png" >/dev/null
done
rm -f ./*.raw
