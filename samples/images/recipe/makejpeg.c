/* Writes a W x H RGB gradient as a JPEG: baseline, or progressive with a 4th argument. */
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
/* Takes the output path, width and height. Defaults are set only after the input colour space,
   from which jpeg_set_defaults derives its choices, and before quality and progression, which it
   would reset. Red grows with x and green with y: for w = 4, red runs 0, 63, 127, 191. */
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int w = atoi(argv[2]), h = atoi(argv[3]);
  FILE* f = fopen(argv[1], "wb");
  struct jpeg_compress_struct c; struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e); jpeg_create_compress(&c); jpeg_stdio_dest(&c, f);
  c.image_width = w; c.image_height = h; c.input_components = 3; c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c); jpeg_set_quality(&c, 80, TRUE);
  if (argc > 4) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  unsigned char* row = malloc(3 * w);
  while (c.next_scanline < c.image_height) {
    int y = c.next_scanline;
    for (int x = 0; x < w; ++x) { row[3*x] = 255 * x / w; row[3*x+1] = 255 * y / h; row[3*x+2] = 128; }
    JSAMPROW r = row; jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c); fclose(f); free(row); return 0;
}
