/* The least a program can do for dt510's wire job, as a yardstick for its costs: open the
 * device, set 9600 bit/s 7E1 raw, write the request, sleep 500 ms, read what arrived, print
 * it. No locking, no threads, no report. Usage: bare_master DEVICE */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static const char request[] = ":01030064000692\r\n";
  if (argc != 2) {
    fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    perror(argv[1]);
    return 2;
  }
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) {
    perror("tcgetattr");
    return 2;
  }
  cfmakeraw(&tio);
  tio.c_cflag = (tio.c_cflag & ~(tcflag_t)(CSIZE | CSTOPB | PARODD | CRTSCTS | HUPCL)) | CS7 |
                PARENB | CLOCAL | CREAD;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tcsetattr(fd, TCSANOW, &tio);
  tcflush(fd, TCIOFLUSH);
  if (write(fd, request, sizeof request - 1) != (ssize_t)(sizeof request - 1)) {
    perror("write");
    return 2;
  }
  const struct timespec wait = {0, 500000000};
  nanosleep(&wait, NULL);
  char reply[256];
  const ssize_t got = read(fd, reply, sizeof reply);
  printf("- response: %.*s\r\n", got > 0 ? (int)got : 0, reply);
  close(fd);
  return 0;
}
